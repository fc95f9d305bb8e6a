// The save image dialog: which names count as EXR, the stored resolution as projects of old and new file versions
// read it, and the dialog run by scripts over a view of the test venue on llvmpipe (drawn by a stand-in that notes
// whether the clock was frozen, or loses the device): what it opens with, what a save writes and remembers, and
// the error box of a failed render or a buffer that cannot be had.

#include "UI/Dialogs/SaveImageDialog.h"

#include "Core/EmbeddedFiles.h"
#include "Model/Base/Settings/UISettings.h"
#include "Model/RealTime/Manager.h"
#include "Platform/Windowing/Cursors.h"
#include "Platform/Windowing/Dialogs.h"
#include "UI/Gx/RenderingContext.h"
#include "UI/Gx/RenderResources.h"
#include "UI/Support/Primitives/PrimitiveBuffer.h"
#include "UI/Support/ViewDrawing.h"

#include "DialogScript.h"
#include "Support/LogRecorder.h"
#include "Support/TemporaryFolder.h"
#include "UI/Gx/RendererTest.h"
#include "UI/Gx/TestVenue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using namespace DialogTests;
using UI::Dialogs::SaveImageDialog;
using UI::Support::RenderProducer;
using Bytes = std::vector<std::uint8_t>;

TEST(SaveImageNames, OnlyANameEndingInExrInAnyCaseIsExr)
{
    struct Case
    {
        const char16_t* path;
        bool exr;
    };
    // The names "a.x", "exr" and the empty one are shorter than the four characters of ".exr", so
    // the check must cope with a name that has no room for the ending. "stillexr" shows that the
    // dot counts, and ".exr" that nothing needs to stand before it.
    const Case cases[] = {
        {u"/tmp/still.exr", true},  {u"/tmp/STILL.EXR", true},     {u"b.ExR", true},
        {u".exr", true},            {u"/tmp/still.exr.png", false}, {u"exr", false},
        {u"a.x", false},            {u"", false},                   {u"/tmp/still.exrs", false},
        {u"/tmp/stillexr", false},  {u"/tmp/still.png", false},     {u"/tmp/\u00e9t\u00e9.EXR", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaveImageDialog::IsExrPath(String(c.path)), c.exr) << String(c.path).ToUtf8String();
}

// Builds a stored value by hand: width in bytes 0 to 3, height in bytes 4 to 7, lowest byte first,
// and zeros after that. For 2560 x 1440 the width 0x0A00 gives 00 0A 00 00 and the height 0x05A0
// gives A0 05 00 00. A size below 8 cuts the value off, and size 0 gives an empty one.
Bytes Value(std::uint32_t width, std::uint32_t height, std::size_t size)
{
    Bytes bytes(size, 0);
    for (std::size_t i = 0; i < 8 && i < size; ++i)
        bytes[i] = std::uint8_t((i < 4 ? width : height) >> (8 * (i % 4)));
    return bytes;
}

// A failed ASSERT leaves only this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
// to stop as well.
void Store(Model::Base::UISettings& settings, const Bytes& bytes)
{
    ASSERT_TRUE(settings.SetValue(String(SaveImageDialog::SettingName), bytes.data(), std::uint32_t(bytes.size())));
}

TEST(SaveImageStoredResolution, NineBytesUpToVersion230000004AndElevenAfter)
{
    // The two versions on either side of the limit: Old is the last one for which 9 bytes are
    // enough, New the first that needs 11.
    constexpr std::uint32_t Old = SaveImageDialog::LastShortValueVersion, New = Old + 1;
    struct Case
    {
        const char* what;
        std::size_t size;
        std::uint32_t version;
        bool read;
    };
    // The size decides together with the version: 9 bytes are read at Old and refused at New, 11
    // bytes are read at both, and 12 are refused although they hold the same width and height.
    const Case cases[] = {
        {"the 11 bytes written, in an old project", 11, Old, true},
        {"the 11 bytes written, in a new project", 11, New, true},
        {"9 bytes in an old project", 9, Old, true},
        {"9 bytes in a new project are short", 9, New, false},
        {"10 bytes in a new project are short", 10, New, false},
        {"8 bytes are short in either", 8, Old, false},
        {"no bytes at all", 0, New, false},
        {"longer than anything written", 12, New, false},
        {"a new project's file version 0 reads as old", 9, 0, true},
    };
    for (const Case& c : cases)
    {
        Model::Base::UISettings settings;
        ASSERT_NO_FATAL_FAILURE(Store(settings, Value(2560, 1440, c.size)));
        // 7 is neither the stored width nor the stored height, so it shows whether a refused read
        // wrote to the caller's variable.
        std::uint32_t width = 7, height = 7;
        EXPECT_EQ(SaveImageDialog::ReadStoredResolution(settings, c.version, width, height), c.read) << c.what;
        if (c.read)
        {
            EXPECT_EQ(width, 2560u) << c.what;
            EXPECT_EQ(height, 1440u) << c.what;
        }
        else
            EXPECT_EQ(width, 7u) << c.what << ": untouched";
    }
    // Having no entry at all is a separate case from the entry of zero bytes in the table.
    Model::Base::UISettings empty;
    std::uint32_t width = 0, height = 0;
    EXPECT_FALSE(SaveImageDialog::ReadStoredResolution(empty, New, width, height)) << "nothing stored";
}

TEST(SaveImageStoredResolution, WrittenAsWidthHeightAndThreeZeroBytes)
{
    Model::Base::UISettings settings;
    // A longer value of other bytes is stored first, so that anything left of it would show up in
    // the comparison below.
    ASSERT_NO_FATAL_FAILURE(Store(settings, Bytes(30, 0xEE)));
    ASSERT_TRUE(SaveImageDialog::StoreResolution(settings, 3840, 2160));
    Model::Base::UISettings::ByteBuffer stored;
    ASSERT_TRUE(settings.GetValue(String(SaveImageDialog::SettingName), stored));
    // 3840 is 0x0F00 and is stored as 00 0F 00 00; 2160 is 0x0870 and is stored as 70 08 00 00.
    // With the three zero bytes that makes 11, the length readable in projects of both ages.
    EXPECT_EQ(Bytes(stored.Data(), stored.Data() + stored.Count()),
              (Bytes{0x00, 0x0F, 0, 0, 0x70, 0x08, 0, 0, 0, 0, 0}));
    EXPECT_EQ(settings.GetCount(), 1u) << "the old value is replaced";
}

TEST(SaveImageStoredResolution, OnlyTheFourChoicesAreSelected)
{
    struct Case
    {
        std::uint32_t width, height;
        int choice;
    };
    // Width and height must both match a choice. 640 x 360 has the right proportions and 720 x
    // 1280 the right numbers in the wrong order, yet both fall back to index 1, which is also the
    // answer for a real 1920 x 1080.
    const Case cases[] = {{1280, 720, 0}, {1920, 1080, 1}, {2560, 1440, 2}, {3840, 2160, 3},
                          {1024, 768, 1}, {640, 360, 1},   {720, 1280, 1},  {0, 0, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(SaveImageDialog::ChoiceOf(c.width, c.height), c.choice) << c.width << " x " << c.height;
}

// What the stand-in saw: frames, and whether the clock stood still for each.
struct Frames
{
    int count = 0;
    int frozen = 0;
    std::int32_t lastWidth = 0;
    int cursor = 0; // during the last frame
};

// Takes the place of the real view drawing so that a test can look at the program's state in the
// middle of a render. The notes go into the fixture's Frames by reference and can be read after
// the dialog has closed.
class StandIn : public UI::Support::ViewDrawing
{
public:
    StandIn(Frames& frames, Model::RealTime::Manager& manager) : frames(frames), manager(manager) {}
    void SetLiveView(bool) override {}
    void Render(UI::Gx::Texture*, UI::Gx::RenderingContext& context, const UI::Gx::CameraView&, std::int32_t,
                UI::Gx::ViewportRenderer::Overlay overlay) override
    {
        ++frames.count;
        // Counted next to the number of frames, so one frame drawn with a running clock would
        // leave the two counts unequal.
        frames.frozen += manager.IsTimeFrozen() ? 1 : 0;
        frames.lastWidth = context.unscaledViewport[2];
        // Sampled here because the wait cursor is expected only while the still is being made;
        // after the run it could no longer be seen.
        frames.cursor = Native::GetCursor();
        // The overlay is still run, but with no encoder, so what it draws with must not need one.
        if (overlay)
            overlay(nullptr);
        // Comes after the frame has been noted: the drawing call itself returns normally, and the
        // failure is known only through the adapter.
        if (loseDevice != nullptr)
            loseDevice->HandleError(0x0505);
    }
    void PickAt(UI::Gx::RenderingContext&, const UI::Gx::CameraView&, const float[2],
                UI::Gx::ViewportRenderer::PickResult&) override
    {
    }
    void PickInRectangle(UI::Gx::RenderingContext&, const UI::Gx::CameraView&, const float[4],
                         UI::Gx::ViewportRenderer::PickResult&) override
    {
    }
    void DrawPrimitives(UI::Gx::RenderCommandEncoder*, UI::Support::PrimitiveBuffer& buffer) override
    {
        // Nothing is drawn, but the buffer is emptied so that its primitives do not pile up.
        buffer.Empty();
    }

    // Null means that rendering succeeds. A test that wants a failure points it at the renderer's
    // adapter, which is borrowed and not owned.
    Core::Windows::Direct3D11::Adapter* loseDevice = nullptr;

private:
    Frames& frames;
    Model::RealTime::Manager& manager;
};

// The first bytes of a file (empty when there is none).
Bytes Head(const std::filesystem::path& path, std::size_t count)
{
    std::ifstream in(path, std::ios::binary);
    Bytes bytes(count);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(count));
    // Cut to what was really read: a missing or short file then differs in length from the
    // expected bytes, instead of being compared with padding zeros.
    bytes.resize(std::size_t(in.gcount()));
    return bytes;
}

// The tests ask Head for as many bytes as the constant holds, since the comparison covers the
// length too.
const Bytes PngSignature{0x89, 'P', 'N', 'G'};
const Bytes ExrMagic{0x76, 0x2F, 0x31, 0x01};
const Bytes JpegStart{0xFF, 0xD8, 0xFF};

// The native list of the dialog's resolution box.
Native::WindowHandle ResolutionList(Native::WindowHandle dialog)
{
    // The list sits one level down, inside a child of the dialog, so the children's own children
    // are searched. The first one found is taken, which fits a dialog with a single such box.
    for (Native::WindowHandle child : Native::GetChildren(dialog))
        for (Native::WindowHandle inner : ChildrenOfClass(child, "COMBOBOX"))
            return inner;
    return Native::NoWindow;
}

int Selection(Native::WindowHandle dialog)
{
    return int(Native::SendMessage(ResolutionList(dialog), Native::Controls::ComboBoxMessages::GetCurrentSelection,
                                   0, 0));
}

// The index counts from 0 in the order the list shows: 0 is 1280 x 720 and 3 is 3840 x 2160.
void Choose(Native::WindowHandle dialog, int index)
{
    Native::SendMessage(ResolutionList(dialog), Native::Controls::ComboBoxMessages::SetCurrentSelection,
                        std::uintptr_t(index), 0);
}

class GxSaveImageDialog : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // A fatal failure in the base class's SetUp only returns from there, so it has to be asked
        // for before going on.
        if (HasFatalFailure())
            return;
        if (!TestSupport::GetGpuTestDevice())
            GPU_TEST_SKIP_WITHOUT_CONTEXT();
        // The renderer's shaders come from the built-in files.
        Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable());
        renderer = TestSupport::CreateTestRenderer();
        ASSERT_TRUE(renderer);
        resources = UI::Gx::RenderResources::Create(renderer.get());
        ASSERT_TRUE(resources);
        venue = std::make_unique<TestVenue::Venue>(&manager);
        venue->view->Type.Set(Model::Base::SimulatorView::Types(2), false);
        standIn = std::make_unique<StandIn>(frames, manager);
        boxes.clear();
        // Answers a message box at once, so that none waits for a user, and keeps the request for
        // the test to check.
        Native::SetMessageBoxHook([this](const Native::MessageBoxRequest& request) {
            boxes.push_back(request);
            return 1;
        });
    }
    void TearDown() override
    {
        // The hook holds this fixture's address and must be gone before the fixture is.
        Native::SetMessageBoxHook(nullptr);
        // The allocator is static and a test's lambda refers to that test's locals, so it is
        // cleared here even if the test stopped before doing so.
        SaveImageDialog::allocatorForTests = nullptr;
        // Taken down with the renderer last, since the resources were created from it. After a
        // skipped or failed SetUp some of these are still null, and resetting them does nothing.
        venue.reset();
        standIn.reset();
        resources.reset();
        renderer.reset();
        DialogTest::TearDown();
    }

    // Hands out borrowed pointers to the fixture's current objects. They go stale when a test
    // replaces the venue, so the set is built anew for each use.
    RenderProducer::Sources Sources()
    {
        RenderProducer::Sources sources;
        sources.drawing = standIn.get();
        sources.renderer = renderer.get();
        sources.resources = resources.get();
        sources.project = venue->project.get();
        sources.node = venue->view;
        return sources;
    }
    bool Run(const std::string& path, std::vector<ScriptOwner::Step> script)
    {
        // Sources is called inside the lambda, when the dialog is shown, so it picks up the venue
        // in use at that moment.
        return owner->Play(std::move(script), [&](Core::Windows::WindowHandle window) {
            return SaveImageDialog::Show(window, Sources(), String::FromUtf8(path));
        });
    }
    // Reads the way the dialog would, with the project's own file version, since the version
    // decides which lengths are accepted.
    bool Stored(std::uint32_t& width, std::uint32_t& height)
    {
        return SaveImageDialog::ReadStoredResolution(venue->project->GetUISettings(),
                                                     venue->project->GetFileVersion(), width, height);
    }

    Model::RealTime::Manager manager;
    std::unique_ptr<UI::Gx::D3D11Renderer> renderer;
    std::unique_ptr<UI::Gx::RenderResources> resources;
    std::unique_ptr<TestVenue::Venue> venue;
    Frames frames;
    std::unique_ptr<StandIn> standIn;
    std::vector<Native::MessageBoxRequest> boxes;
    TestSupport::TemporaryFolder folder;
};

// The dialog's face: its title, the path it was given shown read-only, the four resolutions, Save and Cancel.
TEST_F(GxSaveImageDialog, ShowsThePathAndTheFourResolutions)
{
    const std::string path = folder / "still.png";
    std::string title, shown;
    bool readOnly = false;
    std::vector<std::string> items, buttons;
    const bool saved = Run(path, {[&](Native::WindowHandle dialog) {
        title = Native::GetWindowText(dialog);
        const auto edits = ChildrenOfClass(dialog, "EDIT");
        // The first edit box is read next, so there must be exactly one.
        ASSERT_EQ(edits.size(), 1u);
        shown = Native::GetWindowText(edits[0]);
        readOnly = (Native::GetStyle(edits[0]) & Native::Controls::EditStyles::ReadOnly) != 0;
        const Native::WindowHandle list = ResolutionList(dialog);
        const int count = int(Native::SendMessage(list, Native::Controls::ComboBoxMessages::GetCount, 0, 0));
        for (int i = 0; i < count; ++i)
        {
            std::string text;
            // The message's last parameter carries the address of a string that receives the
            // item's text; the call is finished before the string goes out of scope.
            Native::SendMessage(list, Native::Controls::ComboBoxMessages::GetItemText, std::uintptr_t(i),
                                reinterpret_cast<std::intptr_t>(&text));
            items.push_back(text);
        }
        for (std::uintptr_t id : {std::uintptr_t(1), std::uintptr_t(2)})
            buttons.push_back(Native::GetWindowText(Control(dialog, id)));
        ClickOn(Control(dialog, SaveImageDialog::CancelCommand));
    }});
    EXPECT_FALSE(owner->overran);
    EXPECT_FALSE(saved);
    EXPECT_EQ(title, "Save image");
    EXPECT_EQ(shown, path);
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(items, (std::vector<std::string>{"1280 x 720", "1920 x 1080", "2560 x 1440", "3840 x 2160"}));
    EXPECT_EQ(buttons, (std::vector<std::string>{"Save", "Cancel"}));
    EXPECT_EQ(frames.count, 0) << "cancelled before anything was drawn";
    EXPECT_FALSE(std::filesystem::exists(path));
    std::uint32_t width = 0, height = 0;
    // Cancelling must leave the project without a stored resolution, not even the one that was
    // selected.
    EXPECT_FALSE(Stored(width, height));
}

TEST_F(GxSaveImageDialog, OpensAtTheStoredChoiceElse1920x1080)
{
    struct Case
    {
        const char* what;
        Bytes value;
        int selected;
    };
    // The short and long values hold 3840 x 2160 on purpose: if either were accepted, the
    // selection would be 3 and not the fallback 1.
    const Case cases[] = {
        {"nothing stored", {}, 1},
        {"2560 x 1440 stored", Value(2560, 1440, 11), 2},
        {"1280 x 720 stored", Value(1280, 720, 11), 0},
        {"1024 x 768 is no choice", Value(1024, 768, 11), 1},
        {"a short value", Value(3840, 2160, 8), 1},
        {"a long value", Value(3840, 2160, 16), 1},
    };
    for (const Case& c : cases)
    {
        // A new venue for each case, so that the value stored by one case is not found by the
        // next.
        venue = std::make_unique<TestVenue::Venue>(&manager);
        if (!c.value.empty())
        {
            ASSERT_NO_FATAL_FAILURE(Store(venue->project->GetUISettings(), c.value));
        }
        // No list index is -1, so the comparison fails if the step never ran.
        int selected = -1;
        Run(folder / "still.png", {[&](Native::WindowHandle dialog) {
            selected = Selection(dialog);
            Native::PostMessage(dialog, Native::Messages::Close, 0, 0);
        }});
        EXPECT_FALSE(owner->overran) << c.what;
        EXPECT_EQ(selected, c.selected) << c.what;
    }
}

// A save renders the chosen size with the clock frozen, writes the file, remembers the size and closes; the next
// dialog of the project opens with it.
TEST_F(GxSaveImageDialog, ASaved3840x2160ReopensSelected)
{
    const std::string path = folder / "still.png";
    const bool saved = Run(path, {[&](Native::WindowHandle dialog) {
        // Index 3 differs from the 1 that a new project opens with, so the size drawn and stored
        // must come from this choice.
        Choose(dialog, 3);
        ClickOn(Control(dialog, SaveImageDialog::OkCommand));
    }});
    EXPECT_FALSE(owner->overran);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(frames.count, 1);
    EXPECT_EQ(frames.frozen, 1) << "the clock stands still for the frame";
    EXPECT_EQ(frames.lastWidth, 3840);
    EXPECT_FALSE(manager.IsTimeFrozen()) << "and runs again afterwards";
    // The cursor noted during the frame is compared here, and the present one in the next check:
    // together they show it was set and then put back.
    EXPECT_EQ(frames.cursor, Native::Cursors::Wait) << "the wait cursor while the still is made";
    EXPECT_NE(Native::GetCursor(), Native::Cursors::Wait) << "and not after it";
    EXPECT_EQ(Head(path, 4), PngSignature);
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE(Stored(width, height));
    EXPECT_EQ(width, 3840u);
    EXPECT_EQ(height, 2160u);
    EXPECT_EQ(venue->project->GetUndo().GetUndoGroupCount(), 0u) << "remembered outside the undo history";

    int selected = -1;
    // Shown over the same venue, whose project now holds the size. Closing by message saves
    // nothing more.
    Run(folder / "again.png", {[&](Native::WindowHandle dialog) {
        selected = Selection(dialog);
        Native::PostMessage(dialog, Native::Messages::Close, 0, 0);
    }});
    EXPECT_EQ(selected, 3);
}

// The file type follows the name's ending: ".exr" in any case is EXR, anything else goes by its last letters.
TEST_F(GxSaveImageDialog, TheNameChoosesTheFileType)
{
    struct Case
    {
        const char* name;
        const Bytes* head;
    };
    // "twice.exr.png" contains ".exr" but ends in ".png", so only the last ending may count. The
    // two JPEG names cover a short and a long ending, one of them in capitals.
    const Case cases[] = {{"upper.EXR", &ExrMagic}, {"plain.exr", &ExrMagic}, {"twice.exr.png", &PngSignature},
                          {"photo.JPG", &JpegStart}, {"photo.jpeg", &JpegStart}};
    for (const Case& c : cases)
    {
        const std::string path = folder / c.name;
        // Calls the saving function directly, without a dialog or a script; 2 is the index of 2560
        // x 1440.
        EXPECT_TRUE(SaveImageDialog::SaveStill(Sources(), 2, String::FromUtf8(path))) << c.name;
        EXPECT_EQ(Head(path, c.head->size()), *c.head) << c.name;
    }
    EXPECT_FALSE(SaveImageDialog::SaveStill(Sources(), 2, String::FromUtf8(folder / "a.p")))
        << "a name of no image type";
    // Holds after the refused name as well as after the successful saves.
    EXPECT_FALSE(manager.IsTimeFrozen());
}

// A render that loses the device: the error box over the dialog, which stays open for another try; nothing is
// written or remembered, the failure is logged and the clock runs again.
TEST_F(GxSaveImageDialog, AFailedRenderShowsTheErrorBoxAndStaysOpen)
{
    TestSupport::LogRecorder log;
    const std::string path = folder / "still.png";
    standIn->loseDevice = renderer->GetAdapter();
    bool openAfterFailure = false;
    // The click on Save fails and the hook answers the box; the second step then finds the dialog
    // still there and cancels it. Without that click the run would have nothing to end it.
    const bool saved = Run(path, {[&](Native::WindowHandle dialog) { ClickOn(Control(dialog, 1)); },
                                  [&](Native::WindowHandle dialog) {
                                      openAfterFailure = Native::IsWindowVisible(dialog);
                                      ClickOn(Control(dialog, SaveImageDialog::CancelCommand));
                                  }});
    EXPECT_FALSE(owner->overran);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(openAfterFailure);
    // Fatal on a wrong count, because the checks below read the first box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "A video card resources related error occurred - no image was saved.");
    EXPECT_EQ(boxes[0].caption, "Save image");
    // The type is a set of flags, so the error icon is tested as a bit and not by equality.
    EXPECT_NE(boxes[0].type & Native::MessageBoxTypes::IconError, 0u);
    EXPECT_FALSE(std::filesystem::exists(path));
    std::uint32_t width = 0, height = 0;
    EXPECT_FALSE(Stored(width, height));
    EXPECT_FALSE(manager.IsTimeFrozen());
    bool logged = false;
    // Level, message and source must all match in one and the same line; matches spread over
    // several lines do not count.
    for (const TestSupport::RecordedLine& line : log.Lines())
        logged = logged || (line.level == Core::LogError && line.message == "Failed to render frame." &&
                            line.source == "UI::Dialogs::SaveImageDialog::WindowCommand");
    EXPECT_TRUE(logged);
}

// No memory for the half floats: the error box, nothing written, nothing logged, the clock running; the next try
// with memory saves.
TEST_F(GxSaveImageDialog, ABufferThatCannotBeHadShowsTheErrorBox)
{
    TestSupport::LogRecorder log;
    const std::string path = folder / "still.exr";
    int asked = 0;
    // Stands in for the allocation and reports failure by returning null, counting how often it
    // was asked.
    SaveImageDialog::allocatorForTests = [&](std::size_t) -> void* {
        ++asked;
        return nullptr;
    };
    const bool saved = Run(path, {[&](Native::WindowHandle dialog) {
                                      // The choice is made once: the second step clicks Save again
                                      // without choosing, as the dialog has stayed open.
                                      Choose(dialog, 0);
                                      ClickOn(Control(dialog, 1));
                                  },
                                  [&](Native::WindowHandle dialog) {
                                      // Checked between the two tries, because the second one
                                      // writes this very file.
                                      EXPECT_FALSE(std::filesystem::exists(path));
                                      // With the test allocator removed, the second try gets its
                                      // memory in the usual way.
                                      SaveImageDialog::allocatorForTests = nullptr;
                                      ClickOn(Control(dialog, 1));
                                  }});
    EXPECT_FALSE(owner->overran);
    // One request belongs to the first try; the second no longer comes to the lambda. With just
    // one frame drawn in all, the buffer must be asked for before rendering starts.
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(frames.count, 1) << "only the second try draws";
    EXPECT_FALSE(manager.IsTimeFrozen());
    // The failed buffer shares the error box with a failed render but must not leave that log
    // line.
    for (const TestSupport::RecordedLine& line : log.Lines())
        EXPECT_NE(line.message, "Failed to render frame.");
    EXPECT_TRUE(saved);
    EXPECT_EQ(Head(path, 4), ExrMagic);
}

} // namespace
