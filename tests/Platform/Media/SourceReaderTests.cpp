/*
 * Writes tiny clips whose every byte follows a known formula, opens them with a source reader and
 * compares what reaches a recording callback with the same formula. A reader is created with its
 * callback, is given an output type, and only then accepts requests; each accepted request is
 * answered through the callback. The tests wait for answers on a condition variable with a time
 * limit, so a missing answer fails a test instead of hanging it. Seeking, flushing, damaged files
 * and files opened as devices are covered on top of the plain reading.
 */
#include "Platform/Media/SourceReader.h"

#include "Support/TemporaryFolder.h"
#include "Support/VideoClip.h"

// FFmpeg's headers are plain C, so they need C linkage here for their functions to link.
extern "C"
{
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

using namespace Platform::Media;

namespace
{

// A width of 6 makes an RGB24 row 18 bytes, which is no multiple of 4, so padding shows; both
// sizes are even so that the chroma planes can halve them.
constexpr int Width = 6;
constexpr int Height = 4;
constexpr int Frames = 3;
// 10,000,000 units per second divided by 25. The recipes here set no frame rate, so the expected
// times depend on the clip writer's default.
constexpr std::int64_t FrameTime = 400000; // 25 frames per second in 100-ns units

// One answer as the callback saw it, with the sample's rows copied out.
struct Answer
{
    int status = 0;
    std::uint32_t flags = 0;
    std::int64_t time = 0;
    bool hasSample = false;
    std::vector<std::uint8_t> block; // the contiguous buffer
    std::int32_t pitch = 0;          // of the two-dimensional view, 0 when none
    std::vector<std::uint8_t> rows;  // rows read through the two-dimensional view, top row first
};

// Records each callback under a mutex and wakes the waiting test. A test declares it before the
// reader, so that it is destroyed after the reader that calls it.
class Recorder : public SourceReaderCallback
{
public:
    // OnReadSample uses these two without the lock, so a test that wants rows sets them before its
    // first request. With rowCount at 0 no rows are copied.
    std::size_t rowBytes = 0;
    int rowCount = 0;

    void OnReadSample(int status, std::uint32_t flags, std::int64_t timestamp, const Sample* sample) override
    {
        Answer answer{status, flags, timestamp, sample != nullptr, {}, 0, {}};
        if (sample)
        {
            // The bytes are copied during the call, so an Answer does not depend on how long the
            // reader keeps its buffer.
            answer.block.assign(sample->data, sample->data + sample->size);
            if (sample->scan0)
            {
                answer.pitch = sample->pitch;
                for (int row = 0; row < rowCount; ++row)
                {
                    // The pitch is negative when the rows lie bottom-up in memory: with -20, row 2
                    // starts 40 bytes before scan0. The signed cast keeps that step from turning
                    // into a large positive one.
                    const std::uint8_t* line = sample->scan0 + std::ptrdiff_t(sample->pitch) * row;
                    answer.rows.insert(answer.rows.end(), line, line + rowBytes);
                }
            }
        }
        // Taken only after the copying, so that the lock covers no more than the shared list.
        std::lock_guard lock(mutex);
        answers.push_back(std::move(answer));
        changed.notify_all();
    }
    void OnFlush() override
    {
        std::lock_guard lock(mutex);
        ++flushes;
        changed.notify_all();
    }

    // Waits until count answers are in (or the limit passes) and returns a copy of them.
    std::vector<Answer> WaitForAnswers(std::size_t count)
    {
        std::unique_lock lock(mutex);
        // The predicate is checked before waiting, so answers that came early are not missed. On a
        // timeout the shorter list is returned, which is why the callers check its size.
        changed.wait_for(lock, std::chrono::seconds(2), [&] { return answers.size() >= count; });
        return answers;
    }
    bool WaitForFlushes(int count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(2), [&] { return flushes >= count; });
    }
    // Restarts the count that WaitForAnswers goes by, but leaves the flush count. Call it only
    // when all earlier requests are answered, or a late answer would be counted among the new
    // ones.
    void Clear()
    {
        std::lock_guard lock(mutex);
        answers.clear();
    }

private:
    // Guards answers and flushes.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Answer> answers;
    int flushes = 0;
};

// The byte at (x, y) of plane `plane` in frame `index`: different in every frame, row and column.
std::uint8_t PatternByte(int index, int plane, int x, int y)
{
    // Frame 1, plane 0, x 2, y 1 gives 17 + 61 + 14 + 29 = 121. Larger sums wrap at 256: frame 2,
    // plane 2, x 0, y 0 gives 341, stored as 85.
    return std::uint8_t(17 + index * 61 + plane * 101 + x * 7 + y * 29);
}

// Writes the picture bytes only. Rows are found through linesize, which may be larger than the row
// itself, so any padding is left as it was.
void FillPattern(int index, AVFrame* frame, const std::vector<int>& planeBytes, const std::vector<int>& planeRows)
{
    for (std::size_t plane = 0; plane < planeBytes.size(); ++plane)
        for (int y = 0; y < planeRows[plane]; ++y)
            for (int x = 0; x < planeBytes[plane]; ++x)
                frame->data[plane][std::ptrdiff_t(frame->linesize[plane]) * y + x] =
                    PatternByte(index, int(plane), x, y);
}

struct FormatCase
{
    const char* name;
    AVPixelFormat written;
    std::uint32_t nativeSubtype; // what the reader reports as the file's own type
    std::uint32_t output;        // what it is asked to deliver
    // For NV12 the second plane has rows as long as the luma rows, since its half-width chroma
    // comes in pairs of bytes: 6 pixels give 3 pairs.
    std::vector<int> planeBytes; // bytes per row of each written plane
    std::vector<int> planeRows;
};

// The order matters: tests pick entries by index, and the suite for row views takes the first
// three. New formats belong at the end, or those uses have to change too.
const FormatCase FormatCases[] = {
    {"Rgb32", AV_PIX_FMT_BGRA, Subtypes::Rgb32, Subtypes::Rgb32, {Width * 4}, {Height}},
    {"Rgb24", AV_PIX_FMT_BGR24, Subtypes::Rgb24, Subtypes::Rgb24, {Width * 3}, {Height}},
    {"Yuy2", AV_PIX_FMT_YUYV422, Subtypes::Yuy2, Subtypes::Yuy2, {Width * 2}, {Height}},
    {"Nv12", AV_PIX_FMT_NV12, Subtypes::Nv12, Subtypes::Nv12, {Width, Width}, {Height, Height / 2}},
    {"I420AsNv12",
     AV_PIX_FMT_YUV420P,
     Subtypes::I420,
     Subtypes::Nv12,
     {Width, Width / 2, Width / 2},
     {Height, Height / 2, Height / 2}},
};

// What the reader should give for frame index of the case, as rows top first (NV12: the luma rows, then the
// interleaved chroma rows).
std::vector<std::uint8_t> ExpectedRows(const FormatCase& format, int index)
{
    std::vector<std::uint8_t> rows;
    // Planar chroma is expected woven together, one byte from plane 1 and then one from plane 2.
    // At 6 x 4 that is 24 luma bytes and 2 rows of 3 pairs, 36 in all.
    if (format.written == AV_PIX_FMT_YUV420P)
    {
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                rows.push_back(PatternByte(index, 0, x, y));
        for (int y = 0; y < Height / 2; ++y)
            for (int x = 0; x < Width / 2; ++x)
            {
                rows.push_back(PatternByte(index, 1, x, y));
                rows.push_back(PatternByte(index, 2, x, y));
            }
        return rows;
    }
    // The other formats are delivered as written, so their planes simply follow each other without
    // padding.
    for (std::size_t plane = 0; plane < format.planeBytes.size(); ++plane)
        for (int y = 0; y < format.planeRows[plane]; ++y)
            for (int x = 0; x < format.planeBytes[plane]; ++x)
                rows.push_back(PatternByte(index, int(plane), x, y));
    return rows;
}

// The container's name is also the file's extension. A failed write is only noted here and the
// path is returned anyway, so callers still have to check that the reader opens. The file lies in
// the given folder, which must outlive its use.
std::string WriteFormatClip(const TestSupport::TemporaryFolder& folder, const FormatCase& format,
                            const std::string& container = "nut")
{
    TestSupport::ClipSpec recipe;
    recipe.path = (std::filesystem::path(folder.Path()) / (std::string(format.name) + "." + container)).string();
    recipe.pixelFormat = format.written;
    recipe.width = Width;
    recipe.height = Height;
    recipe.frames = Frames;
    recipe.container = container;
    const bool written = TestSupport::WriteClip(
        recipe, [&](int index, AVFrame* frame) { FillPattern(index, frame, format.planeBytes, format.planeRows); });
    EXPECT_TRUE(written) << format.name;
    return recipe.path;
}

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const FormatCase& format, std::ostream* out)
{
    *out << format.name;
}

// Empty, as it only carries the parameter; there are two such classes because the two suites run
// over different sets of formats.
class SourceReaderFormats : public ::testing::TestWithParam<FormatCase>
{
};

// The formats that come with a view by rows (all but NV12).
class SourceReaderRowViews : public ::testing::TestWithParam<FormatCase>
{
};

} // namespace

TEST_P(SourceReaderFormats, DeliversEveryFrameAsWrittenWithTimesThenEndOfStream)
{
    const FormatCase& format = GetParam();
    TestSupport::TemporaryFolder folder;
    const std::string path = WriteFormatClip(folder, format);
    // Locals are destroyed in reverse order, so the reader goes first, then the recorder it calls,
    // then the folder with the open file.
    Recorder recorder;
    int status = 1;
    auto reader = CreateSourceReaderFromUrl(path, recorder, status);
    ASSERT_NE(reader, nullptr) << status;
    ASSERT_EQ(status, Status::Ok);

    MediaType native;
    ASSERT_EQ(reader->GetNativeMediaType(0, native), Status::Ok);
    EXPECT_EQ(native.subtype, format.nativeSubtype);
    EXPECT_EQ(native.width, std::uint32_t(Width));
    EXPECT_EQ(native.height, std::uint32_t(Height));
    MediaType beyond;
    // The file offers a single native type, so index 1 is already past the end.
    EXPECT_EQ(reader->GetNativeMediaType(1, beyond), Status::NoMoreTypes);

    // The refusal comes as the return value. Were the request answered through the callback too,
    // that answer would shift all those compared below.
    EXPECT_EQ(reader->ReadSample(), Status::InvalidRequest) << "no output type chosen yet";
    MediaType wanted;
    wanted.subtype = format.output;
    ASSERT_EQ(reader->SetCurrentMediaType(wanted), Status::Ok);
    MediaType current;
    ASSERT_EQ(reader->GetCurrentMediaType(current), Status::Ok);
    EXPECT_EQ(current.subtype, format.output);
    EXPECT_EQ(current.defaultStride, GetDefaultStride(format.output, Width));

    // All five requests are made without waiting for answers: three are for frames, and two show
    // that the end is reported again for each later request.
    for (int request = 0; request < Frames + 2; ++request)
        ASSERT_EQ(reader->ReadSample(), Status::Ok);
    recorder.rowBytes = std::size_t(Width) * (format.output == Subtypes::Rgb32   ? 4
                                              : format.output == Subtypes::Rgb24 ? 3
                                              : format.output == Subtypes::Yuy2  ? 2
                                                                                 : 1);
    const auto answers = recorder.WaitForAnswers(Frames + 2);
    ASSERT_EQ(answers.size(), std::size_t(Frames + 2));
    for (int index = 0; index < Frames; ++index)
    {
        const Answer& answer = answers[std::size_t(index)];
        SCOPED_TRACE(index);
        EXPECT_EQ(answer.status, Status::Ok);
        EXPECT_EQ(answer.flags, 0u);
        // The times are 0, 400000 and 800000.
        EXPECT_EQ(answer.time, index * FrameTime);
        ASSERT_TRUE(answer.hasSample);
        const std::vector<std::uint8_t> expected = ExpectedRows(format, index);
        // Taken by both the NV12 and the I420 case, since the branch goes by what is delivered and
        // not by what was written.
        if (format.output == Subtypes::Nv12)
        {
            // One block: luma rows, then chroma rows, at the default stride (here the width).
            EXPECT_EQ(answer.pitch, 0) << "NV12 comes as one block only";
            EXPECT_EQ(answer.block, expected);
        }
        else
        {
            // Only the presence of the row view is checked here; the row view suite compares its
            // contents.
            ASSERT_NE(answer.pitch, 0);
        }
    }
    for (int index = Frames; index < Frames + 2; ++index)
    {
        EXPECT_EQ(answers[std::size_t(index)].status, Status::Ok);
        EXPECT_EQ(answers[std::size_t(index)].flags, SampleFlags::EndOfStream);
        EXPECT_FALSE(answers[std::size_t(index)].hasSample);
    }
}

TEST_P(SourceReaderRowViews, RowsOfTheTwoDimensionalViewMatchTheWrittenFrame)
{
    const FormatCase& format = GetParam();
    TestSupport::TemporaryFolder folder;
    const std::string path = WriteFormatClip(folder, format);
    Recorder recorder;
    // All three formats of this suite have one plane, with rows of 24, 18 or 12 bytes.
    recorder.rowBytes = std::size_t(format.planeBytes[0]);
    recorder.rowCount = Height;
    int status = 1;
    auto reader = CreateSourceReaderFromUrl(path, recorder, status);
    ASSERT_NE(reader, nullptr);
    MediaType wanted;
    wanted.subtype = format.output;
    ASSERT_EQ(reader->SetCurrentMediaType(wanted), Status::Ok);
    for (int request = 0; request < Frames; ++request)
        reader->ReadSample();
    const auto answers = recorder.WaitForAnswers(Frames);
    ASSERT_EQ(answers.size(), std::size_t(Frames));
    for (int index = 0; index < Frames; ++index)
        EXPECT_EQ(answers[std::size_t(index)].rows, ExpectedRows(format, index)) << index;
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(PixelFormats, SourceReaderFormats, ::testing::ValuesIn(FormatCases),
                         [](const auto& info) { return std::string(info.param.name); });
// The first three entries are the single-plane formats that offer a row view.
INSTANTIATE_TEST_SUITE_P(PixelFormats, SourceReaderRowViews, ::testing::ValuesIn(FormatCases, FormatCases + 3),
                         [](const auto& info) { return std::string(info.param.name); });

namespace
{
// Keeps every NV12 block it is given by taking the sample's own vector in exchange for the one it held before
// (empty at first), as the video reader does; a sample without its own vector is copied.
class ExchangingRecorder : public SourceReaderCallback
{
public:
    void OnReadSample(int, std::uint32_t, std::int64_t, const Sample* sample) override
    {
        // Held for the whole call, because the exchanged vector, the blocks and the counters all
        // change together.
        std::lock_guard lock(mutex);
        if (!sample)
        {
            // An answer without a sample counts as an end, whatever its status.
            ++ends;
        }
        else if (sample->storage && sample->storage->data() == sample->data)
        {
            // Swapping moves no bytes: held now owns this frame, and the reader gets back the
            // vector of the frame before. The branch requires the data to start at the vector's
            // first byte, or the copy below would begin at the wrong place.
            std::swap(*sample->storage, held);
            // Copies sample->size bytes only, as the vector may be longer than the block.
            blocks.emplace_back(held.begin(), held.begin() + std::ptrdiff_t(sample->size));
            ++exchanged;
        }
        else
        {
            blocks.emplace_back(sample->data, sample->data + sample->size);
        }
        changed.notify_all();
    }
    void OnFlush() override {}

    bool WaitForAnswers(std::size_t count)
    {
        std::unique_lock lock(mutex);
        // Ends are counted along with blocks, so one number covers all the requests made.
        return changed.wait_for(lock, std::chrono::seconds(2), [&] { return blocks.size() + ends >= count; });
    }

    // Public so that the test can look at the results directly, without the lock, once the reader
    // is gone.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::uint8_t> held;
    std::vector<std::vector<std::uint8_t>> blocks;
    std::size_t ends = 0;
    std::size_t exchanged = 0;
};
} // namespace

TEST(SourceReader, I420ComesAsNv12BlocksThatCallbacksMayTakeOver)
{
    // Widths at the 16-byte row steps (the planes are rearranged straight into the block) and beside them
    // (through a padded frame): the same luma rows and interleaved chroma rows either way, frame after frame,
    // while the callback takes each block's vector and hands back the one before.
    const std::pair<int, int> sizes[] = {{16, 4}, {32, 2}, {48, 6}, {18, 4}, {6, 4}, {34, 2}};
    for (const auto& [width, height] : sizes)
    {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        TestSupport::TemporaryFolder folder;
        TestSupport::ClipSpec recipe;
        recipe.path = (std::filesystem::path(folder.Path()) / "i420.nut").string();
        recipe.pixelFormat = AV_PIX_FMT_YUV420P;
        recipe.width = width;
        recipe.height = height;
        recipe.frames = 4;
        ASSERT_TRUE(TestSupport::WriteClip(recipe, [&](int index, AVFrame* frame) {
            // Chroma planes are half as wide and half as high: 18 x 4 has two of 9 x 2, which
            // makes a block of 72 + 36 = 108 bytes.
            FillPattern(index, frame, {width, width / 2, width / 2}, {height, height / 2, height / 2});
        }));
        ExchangingRecorder recorder;
        int status = 1;
        auto reader = CreateSourceReaderFromUrl(recipe.path, recorder, status);
        ASSERT_NE(reader, nullptr) << status;
        MediaType wanted;
        wanted.subtype = Subtypes::Nv12;
        ASSERT_EQ(reader->SetCurrentMediaType(wanted), Status::Ok);
        // One request more than there are frames, so that the end is answered too.
        for (int request = 0; request < recipe.frames + 1; ++request)
            ASSERT_EQ(reader->ReadSample(), Status::Ok);
        ASSERT_TRUE(recorder.WaitForAnswers(std::size_t(recipe.frames) + 1));
        // The reader is let go before the recorder's fields are read without its lock.
        reader.reset();
        ASSERT_EQ(recorder.blocks.size(), std::size_t(recipe.frames));
        EXPECT_EQ(recorder.ends, 1u);
        // If this equals the frame count, no block went through the copying branch.
        EXPECT_EQ(recorder.exchanged, std::size_t(recipe.frames)) << "every NV12 block offers its vector";
        for (int index = 0; index < recipe.frames; ++index)
        {
            std::vector<std::uint8_t> expected;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    expected.push_back(PatternByte(index, 0, x, y));
            for (int y = 0; y < height / 2; ++y)
                for (int x = 0; x < width / 2; ++x)
                {
                    expected.push_back(PatternByte(index, 1, x, y));
                    expected.push_back(PatternByte(index, 2, x, y));
                }
            // Comparing each frame with its own pattern would also show an old vector handed back
            // without being filled again.
            EXPECT_EQ(recorder.blocks[std::size_t(index)], expected) << "frame " << index;
        }
    }
}

TEST(SourceReader, AviRgb24FramesComeTopRowFirstPastRowPadding)
{
    // AVI pads uncompressed RGB rows to 4 bytes (here 18 to 20) and may keep them bottom-up; either way the view
    // starts at the top row.
    TestSupport::TemporaryFolder folder;
    // The RGB24 entry.
    const FormatCase& format = FormatCases[1];
    const std::string path = WriteFormatClip(folder, format, "avi");
    Recorder recorder;
    recorder.rowBytes = std::size_t(Width) * 3;
    recorder.rowCount = Height;
    int status = 1;
    auto reader = CreateSourceReaderFromUrl(path, recorder, status);
    ASSERT_NE(reader, nullptr) << status;
    MediaType wanted;
    wanted.subtype = Subtypes::Rgb24;
    ASSERT_EQ(reader->SetCurrentMediaType(wanted), Status::Ok);
    reader->ReadSample();
    const auto answers = recorder.WaitForAnswers(1);
    ASSERT_EQ(answers.size(), 1u);
    // 18 bytes rounded up to a multiple of 4. The sign is left open because it depends on whether
    // the file keeps its rows bottom-up.
    EXPECT_EQ(std::abs(answers[0].pitch), 20);
    EXPECT_EQ(answers[0].rows, ExpectedRows(format, 0));
}

TEST(SourceReader, RefusesTypesItCannotDeliverWithoutConversion)
{
    TestSupport::TemporaryFolder folder;
    const std::string path = WriteFormatClip(folder, FormatCases[2]); // YUY2
    Recorder recorder;
    int status = 1;
    auto reader = CreateSourceReaderFromUrl(path, recorder, status);
    ASSERT_NE(reader, nullptr);
    // The clip holds YUY2, so each of these would need its pixels converted or encoded, and 0
    // names no format at all.
    for (std::uint32_t subtype : {Subtypes::Rgb32, Subtypes::Rgb24, Subtypes::I420, Subtypes::Mjpg, 0u})
    {
        MediaType wanted;
        wanted.subtype = subtype;
        EXPECT_EQ(reader->SetCurrentMediaType(wanted), Status::InvalidMediaType) << std::hex << subtype;
    }
    MediaType current;
    // Refused choices must leave the reader as if none had been made.
    EXPECT_EQ(reader->GetCurrentMediaType(current), Status::InvalidRequest);
}

TEST(SourceReader, SeekMovesTheNextSampleAndClearsTheEnd)
{
    TestSupport::TemporaryFolder folder;
    const std::string path = WriteFormatClip(folder, FormatCases[0]);
    Recorder recorder;
    int status = 1;
    auto reader = CreateSourceReaderFromUrl(path, recorder, status);
    ASSERT_NE(reader, nullptr);
    MediaType wanted;
    wanted.subtype = Subtypes::Rgb32;
    ASSERT_EQ(reader->SetCurrentMediaType(wanted), Status::Ok);
    // Reads through to the end first, so that the seeks below also have to undo the end state.
    for (int request = 0; request < Frames + 1; ++request)
        reader->ReadSample();
    auto answers = recorder.WaitForAnswers(Frames + 1);
    ASSERT_EQ(answers.size(), std::size_t(Frames + 1));
    ASSERT_EQ(answers.back().flags, SampleFlags::EndOfStream);

    // Possible here because all four answers have arrived.
    recorder.Clear();
    // 800000 is the time of the third and last frame.
    ASSERT_EQ(reader->SetCurrentPosition(FrameTime * 2), Status::Ok);
    reader->ReadSample();
    // Waits for the answer before seeking again, so that the second seek cannot overtake the first
    // request.
    ASSERT_EQ(recorder.WaitForAnswers(1).size(), 1u);
    ASSERT_EQ(reader->SetCurrentPosition(0), Status::Ok);
    reader->ReadSample();
    // The list was not cleared in between, so the second answer makes two.
    answers = recorder.WaitForAnswers(2);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[0].hasSample);
    EXPECT_EQ(answers[0].time, FrameTime * 2);
    EXPECT_TRUE(answers[1].hasSample);
    EXPECT_EQ(answers[1].time, 0);
    EXPECT_EQ(reader->SetCurrentPosition(-1), Status::InvalidArgument);
}

TEST(SourceReader, FlushDropsWaitingRequestsAndReportsOnce)
{
    TestSupport::TemporaryFolder folder;
    const std::string path = WriteFormatClip(folder, FormatCases[0]);
    Recorder recorder;
    int status = 1;
    auto reader = CreateSourceReaderFromUrl(path, recorder, status);
    ASSERT_NE(reader, nullptr);
    MediaType wanted;
    wanted.subtype = Subtypes::Rgb32;
    ASSERT_EQ(reader->SetCurrentMediaType(wanted), Status::Ok);
    // No request is waiting at this point, and the flush is still reported to the callback.
    ASSERT_EQ(reader->Flush(), Status::Ok);
    ASSERT_TRUE(recorder.WaitForFlushes(1));
    // Requests go on after a flush, from where the stream was.
    reader->ReadSample();
    const auto answers = recorder.WaitForAnswers(1);
    ASSERT_EQ(answers.size(), 1u);
    // The flush consumed no frame, so the first one is still next.
    EXPECT_EQ(answers[0].time, 0);
}

TEST(SourceReader, CallbackMayAskForTheNextSampleFromInside)
{
    // A callback that keeps reading until the end, as file playback does while behind its clock.
    struct Chain : Recorder
    {
        // Set after creation, because the reader needs the callback before it exists itself, and
        // before the first request, because the callback uses it.
        SourceReader* reader = nullptr;
        void OnReadSample(int status, std::uint32_t flags, std::int64_t timestamp, const Sample* sample) override
        {
            // Recording first keeps the answers in order. The base call has also released its
            // mutex by the time the next request is made.
            Recorder::OnReadSample(status, flags, timestamp, sample);
            // Without this stop the chain would go on for ever, as requests past the end are
            // answered with the end again.
            if (!(flags & SampleFlags::EndOfStream))
                reader->ReadSample();
        }
    } chain;
    TestSupport::TemporaryFolder folder;
    const std::string path = WriteFormatClip(folder, FormatCases[3]);
    int status = 1;
    auto reader = CreateSourceReaderFromUrl(path, chain, status);
    ASSERT_NE(reader, nullptr);
    chain.reader = reader.get();
    MediaType wanted;
    wanted.subtype = Subtypes::Nv12;
    ASSERT_EQ(reader->SetCurrentMediaType(wanted), Status::Ok);
    // This is the only request from outside; the callback makes the other three.
    reader->ReadSample();
    const auto answers = chain.WaitForAnswers(Frames + 1);
    ASSERT_EQ(answers.size(), std::size_t(Frames + 1));
    EXPECT_EQ(answers.back().flags, SampleFlags::EndOfStream);
}

TEST(SourceReader, BadFilesFailClearly)
{
    TestSupport::TemporaryFolder folder;
    const auto text = std::filesystem::path(folder.Path()) / "notes.txt";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // reader opens the file.
    std::ofstream(text) << "This is a plain text file and no video at all.\n";
    const auto empty = std::filesystem::path(folder.Path()) / "empty.nut";
    std::ofstream{empty};
    // A file that exists but holds no video is told apart from one that is not there.
    const struct
    {
        std::string path;
        int status;
    } cases[] = {
        {text.string(), Status::OpenFailed},
        {empty.string(), Status::OpenFailed},
        {(std::filesystem::path(folder.Path()) / "missing.nut").string(), Status::NotFound},
    };
    for (const auto& bad : cases)
    {
        Recorder recorder;
        // Starts as Ok, so a failing call has to write its own code.
        int status = Status::Ok;
        EXPECT_EQ(CreateSourceReaderFromUrl(bad.path, recorder, status), nullptr) << bad.path;
        EXPECT_EQ(status, bad.status) << bad.path;
    }
}

TEST(SourceReader, TruncatedFileEndsEarlyWithEndOfStream)
{
    TestSupport::TemporaryFolder folder;
    const std::string path = WriteFormatClip(folder, FormatCases[0]);
    // Cut the clip in the middle of its second frame.
    const auto size = std::filesystem::file_size(path);
    const std::uintmax_t frameBytes = Width * Height * 4;
    // A frame is 6 * 4 * 4 = 96 bytes, so 144 bytes go: about the last frame and half of the one
    // before.
    std::filesystem::resize_file(path, size - frameBytes * 3 / 2);
    Recorder recorder;
    int status = 1;
    auto reader = CreateSourceReaderFromUrl(path, recorder, status);
    ASSERT_NE(reader, nullptr) << status;
    MediaType wanted;
    wanted.subtype = Subtypes::Rgb32;
    ASSERT_EQ(reader->SetCurrentMediaType(wanted), Status::Ok);
    for (int request = 0; request < Frames + 1; ++request)
        reader->ReadSample();
    const auto answers = recorder.WaitForAnswers(Frames + 1);
    ASSERT_EQ(answers.size(), std::size_t(Frames + 1));
    int samples = 0;
    for (const Answer& answer : answers)
    {
        EXPECT_EQ(answer.status, Status::Ok);
        samples += answer.hasSample;
        if (answer.hasSample)
        {
            // A damaged frame may be left out, but one that is delivered must have its full size.
            EXPECT_EQ(answer.block.size(), std::size_t(frameBytes));
        }
    }
    // Only fewer than three is asked for, as the cut does not fix how many frames the demuxer
    // still gives.
    EXPECT_LT(samples, Frames);
    EXPECT_EQ(answers.back().flags, SampleFlags::EndOfStream);
}

TEST(SourceReader, FileStandingInForADeviceIsTimedByArrivalAndCannotSeek)
{
    TestSupport::TemporaryFolder folder;
    const std::string path = WriteFormatClip(folder, FormatCases[2]);
    Recorder recorder;
    int status = 1;
    // The device entry point also accepts a file path, which lets the live behaviour be tested
    // without a camera.
    auto reader = CreateSourceReaderFromDevice(path, "", recorder, status);
    ASSERT_NE(reader, nullptr) << status;
    MediaType wanted;
    wanted.subtype = Subtypes::Yuy2;
    ASSERT_EQ(reader->SetCurrentMediaType(wanted), Status::Ok);
    // The same call succeeds on a reader made from a URL.
    EXPECT_EQ(reader->SetCurrentPosition(0), Status::InvalidRequest);
    for (int request = 0; request < Frames + 1; ++request)
        reader->ReadSample();
    const auto answers = recorder.WaitForAnswers(Frames + 1);
    ASSERT_EQ(answers.size(), std::size_t(Frames + 1));
    for (int index = 0; index < Frames; ++index)
    {
        EXPECT_TRUE(answers[std::size_t(index)].hasSample);
        // Arrival times differ from run to run, so only their sign and order can be checked, not
        // multiples of the frame time.
        EXPECT_GE(answers[std::size_t(index)].time, 0);
        if (index > 0)
        {
            EXPECT_GE(answers[std::size_t(index)].time, answers[std::size_t(index) - 1].time);
        }
    }
    // A device that stops delivering has gone: the answer fails, and so does every later request.
    EXPECT_EQ(answers.back().status, Status::ReadFailed);
    EXPECT_FALSE(answers.back().hasSample);
    // Once the device is gone, the request itself is refused instead of being accepted and
    // answered later.
    EXPECT_EQ(reader->ReadSample(), Status::ReadFailed);
}

TEST(SourceReader, MissingDeviceNodeIsNotFound)
{
    Recorder recorder;
    int status = Status::Ok;
    EXPECT_EQ(CreateSourceReaderFromDevice("/dev/showdeck-no-such-video", "v4l2", recorder, status), nullptr);
    EXPECT_EQ(status, Status::NotFound);
}

TEST(SourceReader, DefaultStrides)
{
    // RGB24 at 5 pixels is 15 bytes, padded to 16, while 4 pixels fit exactly in 12. YUY2 at 5
    // gives 12 and not 10, and NV12 at 5 gives 6, so odd widths are rounded up. MJPG is compressed
    // and has no rows, hence 0.
    const struct
    {
        std::uint32_t subtype;
        std::uint32_t width;
        std::int32_t stride;
    } cases[] = {
        {Subtypes::Rgb32, 5, 20}, {Subtypes::Rgb24, 5, 16}, {Subtypes::Rgb24, 4, 12}, {Subtypes::Yuy2, 5, 12},
        {Subtypes::Nv12, 5, 6},   {Subtypes::Nv12, 6, 6},   {Subtypes::Mjpg, 5, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetDefaultStride(c.subtype, c.width), c.stride)
            << std::hex << c.subtype << std::dec << " " << c.width;
}
