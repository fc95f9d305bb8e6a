/*
 * Checks how FileRequest turns its arguments into a native file dialog request and what it does
 * with the reply. No dialog appears: Answer installs a hook that copies the request, then either
 * writes a path and returns true or returns false. The tests build an Answer, call Open, Save or
 * the helpers behind them, and compare the recorded request and the caller's path with literals.
 * The hook and the modal counters outlive a test, so Answer removes its hook on destruction and
 * ModalEndCount is compared with a value read beforehand.
 */
#include "Core/Windows/Dialogs/FileRequest.h"

#include "Core/Windows/Window.h"
#include "Platform/Windowing/Dialogs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace Core::Windows;
using Core::Types::String;
using Core::Windows::Dialogs::FileRequest;
namespace Native = Platform::Windowing;
using namespace std::string_literals;

namespace
{
// Stands for the user: records what the dialog was given and answers with a path or cancels.
class Answer
{
public:
    explicit Answer(std::optional<std::string> choice) : choice(std::move(choice))
    {
        // The lambda keeps a pointer to this object, so an Answer has to stay where it was built
        // and outlive every dialog call made while the hook is set.
        Native::SetFileDialogHook([this](Native::FileDialogRequest& request, bool save) {
            // Copied before the reply overwrites request.path, so seen.path is the start path that
            // FileRequest passed in, not the chosen one.
            seen = request;
            saving = save;
            depth = ModalDepth.load();
            ++calls;
            if (!this->choice)
            {
                // A caller that copied the path back without looking at the result would end up
                // with this text, which the cancel test would notice.
                request.path = "/changed/by/a/cancelled/dialog";
                return false;
            }
            request.path = *this->choice;
            return true;
        });
    }
    // Without this the hook would go on pointing at a destroyed Answer when the next test opens a
    // dialog.
    ~Answer() { Native::SetFileDialogHook(nullptr); }
    std::optional<std::string> choice;
    Native::FileDialogRequest seen;
    bool saving = false;
    // Starts at -1 because 0 is a real depth, the one outside a dialog.
    int depth = -1;
    int calls = 0;
};

// The last constructor argument decides whether the patterns are added to the visible name: true
// gives "JPEG image (*.jpg;*.jpeg)", false leaves "PNG image" as it is.
FileRequest::FileFormats JpegAndPng()
{
    FileRequest::FileFormats formats;
    formats.AddOwned(new FileRequest::FileFormat(String(u"JPEG image"), String(u"*.jpg;*.jpeg"), true));
    formats.AddOwned(new FileRequest::FileFormat(String(u"PNG image"), String(u"*.png"), false));
    return formats;
}
} // namespace

TEST(FileRequestTests, OpenPassesTheFilterAsNulSeparatedPairsAndOnlyExistingFiles)
{
    Answer answer(std::string("/tmp/chosen.png"));
    String path(u"/home/user/start.png");
    std::int32_t ends = ModalEndCount.load();
    ASSERT_TRUE(FileRequest::Open(WindowHandle(), String(u"Open project"), String(u"PNG image#*.png#"), path));
    // The s suffix keeps the embedded NULs in the expected value; a plain C string would end after
    // "PNG image". Both # signs become a NUL and one more closes the list, 17 characters in all.
    EXPECT_EQ(answer.seen.filter, "PNG image\0*.png\0\0"s) << "two strings and one more NUL";
    EXPECT_EQ(answer.seen.flags, 0x801000u);
    EXPECT_EQ(answer.seen.filterIndex, 1u);
    EXPECT_TRUE(answer.seen.defaultExtension.empty()) << "opening adds no extension";
    EXPECT_EQ(answer.seen.title, "Open project");
    EXPECT_EQ(answer.seen.path, "/home/user/start.png");
    EXPECT_FALSE(answer.saving);
    EXPECT_EQ(answer.depth, 1) << "the dialog runs inside the modal depth";
    EXPECT_EQ(ModalDepth.load(), 0);
    EXPECT_EQ(ModalEndCount.load(), ends + 1);
    EXPECT_EQ(path.ToUtf8String(), "/tmp/chosen.png");
}

TEST(FileRequestTests, SaveOffersTheFormatsInOrderWithTheFirstExtensionAsDefault)
{
    Answer answer(std::string("/tmp/picture.jpg"));
    FileRequest::FileFormats formats = JpegAndPng();
    EXPECT_EQ(FileRequest::MakeFilter(formats).ToUtf8String(),
              "JPEG image (*.jpg;*.jpeg)#*.jpg;*.jpeg#PNG image#*.png#");
    // Empty but not null: a null String would show no dialog at all.
    String path(u"");
    ASSERT_TRUE(FileRequest::Save(WindowHandle(), String(u"Save image"), formats, path));
    EXPECT_TRUE(answer.saving);
    EXPECT_EQ(answer.seen.flags, 0x800002u) << "sizing and the overwrite prompt";
    // From "*.jpg;*.jpeg" the first pattern is taken and its "*." dropped.
    EXPECT_EQ(answer.seen.defaultExtension, "jpg");
    EXPECT_EQ(answer.seen.filter, "JPEG image (*.jpg;*.jpeg)\0*.jpg;*.jpeg\0PNG image\0*.png\0\0"s);
    EXPECT_EQ(path.ToUtf8String(), "/tmp/picture.jpg");
}

TEST(FileRequestTests, TheDefaultExtensionIsTheFirstPatternOfTheFirstFormat)
{
    struct Case
    {
        const char16_t* extensions;
        const char* expected; // null: no default extension
    };
    // Empty pieces are skipped, so ";;*.png;*.x" gives "png". With nothing but separators, or
    // nothing after the dot as in "*.", the result is a null String rather than an empty one.
    const Case cases[] = {
        {u"*.jpg;*.jpeg", "jpg"}, {u";;*.png;*.x", "png"}, {u"*.exr", "exr"},
        {u"", nullptr},           {u";;;", nullptr},       {u"*.", nullptr},
    };
    for (const Case& c : cases)
    {
        FileRequest::FileFormats formats;
        formats.AddOwned(new FileRequest::FileFormat(String(u"Type"), String(c.extensions), false));
        String extension = FileRequest::GetDefaultExtension(formats);
        if (c.expected == nullptr)
            EXPECT_FALSE(extension.IsNotNull()) << String(c.extensions).ToUtf8String();
        else
            EXPECT_EQ(extension.ToUtf8String(), c.expected);
    }
    FileRequest::FileFormats none;
    EXPECT_FALSE(FileRequest::GetDefaultExtension(none).IsNotNull());
    Answer answer(std::string("/tmp/x"));
    String path(u"");
    ASSERT_TRUE(FileRequest::Save(WindowHandle(), String(u"Save"), none, path));
    EXPECT_TRUE(answer.seen.defaultExtension.empty());
    // Built with a count because the literal "\0" would convert to an empty std::string.
    EXPECT_EQ(answer.seen.filter, std::string(1, '\0')) << "no formats: an empty filter";
}

TEST(FileRequestTests, LongPathsAreKeptWholeBothWays)
{
    std::string longFolder = "/tmp";
    // The folder name adds 33 characters to the 4 of "/tmp", so the loop stops after 19 rounds at
    // 631.
    while (longFolder.size() < 600)
        longFolder += "/a-folder-with-a-rather-long-name";
    const std::string start = longFolder + "/start.jpg";
    const std::string chosen = longFolder + "/chosen.jpg";
    Answer answer(chosen);
    String path = String::FromUtf8(start);
    FileRequest::FileFormats formats = JpegAndPng();
    ASSERT_TRUE(FileRequest::Save(WindowHandle(), String(u"Save"), formats, path));
    EXPECT_EQ(answer.seen.path, start) << "the dialog gets all of a path past 260 characters";
    EXPECT_EQ(path.ToUtf8String(), chosen) << "and the chosen one comes back whole";
    // Save has replaced path with the chosen file, so the start path is put back for Open.
    path = String::FromUtf8(start);
    ASSERT_TRUE(FileRequest::Open(WindowHandle(), String(u"Open"), String(u"JPEG#*.jpg#"), path));
    EXPECT_EQ(answer.seen.path, start);
    EXPECT_EQ(path.ToUtf8String(), chosen);
}

TEST(FileRequestTests, CancellingOrANullPathLeavesThePathAlone)
{
    Answer answer(std::nullopt);
    String path(u"/keep/this/exact path.png");
    std::int32_t ends = ModalEndCount.load();
    EXPECT_FALSE(FileRequest::Open(WindowHandle(), String(u"Open"), String(u"PNG#*.png#"), path));
    EXPECT_EQ(path.ToUtf8String(), "/keep/this/exact path.png");
    FileRequest::FileFormats formats = JpegAndPng();
    EXPECT_FALSE(FileRequest::Save(WindowHandle(), String(u"Save"), formats, path));
    EXPECT_EQ(path.ToUtf8String(), "/keep/this/exact path.png");
    // A cancelled dialog leaves the modal state like an accepted one, hence one step for Open and
    // one for Save.
    EXPECT_EQ(ModalEndCount.load(), ends + 2);
    EXPECT_EQ(ModalDepth.load(), 0);
    EXPECT_EQ(answer.calls, 2);
    // Default construction gives a null String, unlike String(u"").
    String null;
    EXPECT_FALSE(FileRequest::Open(WindowHandle(), String(u"Open"), String(u"PNG#*.png#"), null));
    EXPECT_FALSE(FileRequest::Save(WindowHandle(), String(u"Save"), formats, null));
    EXPECT_EQ(answer.calls, 2) << "a null path shows no dialog";
    EXPECT_FALSE(null.IsNotNull());
    // Takes the hook away while answer still exists; its destructor merely clears it again.
    Native::SetFileDialogHook(nullptr);
    EXPECT_FALSE(FileRequest::Open(WindowHandle(), String(u"Open"), String(u"PNG#*.png#"), path))
        << "headless with no one to answer, nothing is chosen";
    EXPECT_EQ(path.ToUtf8String(), "/keep/this/exact path.png");
}
