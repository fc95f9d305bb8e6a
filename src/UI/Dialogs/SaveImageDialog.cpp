/*
 * Renders one frame at a chosen resolution and writes it to a path fixed when the dialog opens.
 * OnCreate preselects the resolution stored in the project's UI settings, and Save runs SaveStill
 * and stores the new choice only after the file was written. SaveStill has two routes, picked by
 * the path's ending: raw 16-bit data for the EXR writer, or an image object that saves itself. The
 * list position ties the parts together, as position k stands for preset FirstPreset + k. A failed
 * save shows a message and leaves the dialog open.
 */
#include "UI/Dialogs/SaveImageDialog.h"

#include "Core/IO/MemoryStreamReader.h"
#include "Core/Imaging/ExrWriter.h"
#include "Core/Imaging/Image.h"
#include "Core/Log.h"
#include "Core/Types/Ref.h"
#include "Core/Windows/Controls/EditBox.h"
#include "Core/Windows/Controls/PushButton.h"
#include "Core/Windows/Controls/Static.h"
#include "Core/Windows/MessageLoop.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Settings/UISettings.h"
#include "Model/RealTime/Manager.h"
#include "Platform/System/Time.h"
#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/Cursors.h"
#include "Platform/Windowing/Dialogs.h"
#include "Platform/Windowing/Window.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace UI::Dialogs
{

using Core::Types::String;
using Core::Types::Composite::Vector2i;
using Core::Windows::WindowHandle;
using UI::Support::RenderProducer;
namespace Native = Platform::Windowing;

// Handed to SaveStill by Save. While it is empty, SaveStill takes its memory from calloc.
SaveImageDialog::Allocator SaveImageDialog::allocatorForTests;

namespace
{

// The order must follow the presets from FirstPreset on, because only the position of the chosen
// text is used, never the text itself.
const char16_t* const ChoiceTexts[SaveImageDialog::ChoiceCount] = {u"1280 x 720", u"1920 x 1080", u"2560 x 1440",
                                                                   u"3840 x 2160"};

// The clock frozen for the still, running again however the still ends.
class FrozenClock
{
public:
    explicit FrozenClock(Model::RealTime::Manager* manager) : manager(manager)
    {
        if (manager != nullptr)
            manager->FreezeTime(Platform::System::GetMilliseconds());
    }
    ~FrozenClock()
    {
        if (manager != nullptr)
            manager->UnfreezeTime();
    }
    // A copy would unfreeze the clock a second time when it is destroyed, so copying is ruled out.
    FrozenClock(const FrozenClock&) = delete;
    FrozenClock& operator=(const FrozenClock&) = delete;

private:
    // Not owned, and may be null, in which case nothing is frozen or released.
    Model::RealTime::Manager* manager;
};

// Lets unique_ptr release the block with free, as memory from calloc requires. A block from a
// custom allocator must therefore be one that free accepts as well.
struct FreeBlock
{
    void operator()(void* block) const { std::free(block); }
};

void LogRenderFailure()
{
    Core::Log(Core::LogError, String(u"UI::Dialogs::SaveImageDialog::WindowCommand"), String(u"Failed to render frame."));
}

} // namespace

bool SaveImageDialog::Show(WindowHandle owner, const RenderProducer::Sources& sources, const String& path)
{
    // The dialog holds a reference to this flag and sets it only after a successful save, so every
    // other way of closing gives false.
    bool saved = false;
    auto* dialog = new SaveImageDialog(sources, path, saved);
    const bool ran = dialog->ShowModal(owner, Translate(u"SaveImageDialog", u"Title"),
                                       Core::Windows::WindowFlags::CenterOnCursor, 300, 200);
    return ran && saved;
}

// Compares the last four characters and folds only A to Z, so the result does not depend on the
// locale: "still.EXR" matches, "still.exr.png" does not.
bool SaveImageDialog::IsExrPath(const String& path)
{
    const int length = path.Length();
    if (length < 4)
        return false;
    const char16_t* ending = u".exr";
    for (int i = 0; i < 4; ++i)
    {
        char16_t c = path[length - 4 + i];
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
        if (c != ending[i])
            return false;
    }
    return true;
}

// Reads the width, the height and one more byte, followed by two further bytes in files newer than
// LastShortValueVersion. The outputs are set only on success, so a caller's values survive a
// failed read.
bool SaveImageDialog::ReadStoredResolution(const Model::Base::UISettings& settings, std::uint32_t fileVersion,
                                           std::uint32_t& width, std::uint32_t& height)
{
    Model::Base::UISettings::ByteBuffer value;
    if (!settings.GetValue(String(SettingName), value))
        return false;
    // Longer than what the dialog writes: not a value of ours.
    if (value.Count() > ValueSize)
        return false;
    Core::IO::MemoryStreamReader reader(value.Count() > 0 ? value.Data() : nullptr, value.Count());
    const std::uint32_t w = reader.ReadUInt32();
    const std::uint32_t h = reader.ReadUInt32();
    // This byte and the two below are read only to prove that they are there; their values are not
    // used. A value that is too short makes the reader fail.
    reader.ReadUInt8();
    if (fileVersion > LastShortValueVersion)
    {
        reader.ReadUInt8();
        reader.ReadUInt8();
    }
    // One test after all the reads covers each of them, and it must come before the numbers are
    // handed out.
    if (reader.HasFailed())
        return false;
    width = w;
    height = h;
    return true;
}

// Writes both numbers with the lowest byte first: a width of 1920, which is 0x780, is stored as 80
// 07 00 00. The bytes after the height stay 0.
bool SaveImageDialog::StoreResolution(Model::Base::UISettings& settings, std::uint32_t width, std::uint32_t height)
{
    std::uint8_t bytes[ValueSize] = {};
    for (int i = 0; i < 4; ++i)
    {
        bytes[i] = std::uint8_t(width >> (8 * i));
        bytes[4 + i] = std::uint8_t(height >> (8 * i));
    }
    return settings.SetValue(String(SettingName), bytes, ValueSize);
}

// Both dimensions must match a preset exactly. A stored size that is not on the list falls back to
// DefaultChoice instead of the nearest entry.
int SaveImageDialog::ChoiceOf(std::uint32_t width, std::uint32_t height)
{
    for (int k = 0; k < ChoiceCount; ++k)
    {
        std::uint32_t w = 0, h = 0;
        RenderProducer::GetPresetResolution(FirstPreset + k, w, h);
        if (w == width && h == height)
            return k;
    }
    return DefaultChoice;
}

int SaveImageDialog::InitialChoice(const Model::Base::Project& project)
{
    std::uint32_t width = 0, height = 0;
    // The scope takes a non-const project, hence the cast. It is held to the end of the function,
    // so the settings and the file version are read under the same scope.
    Model::Base::Document::ReadScope read(const_cast<Model::Base::Project*>(&project));
    if (!ReadStoredResolution(project.GetUISettings(), project.GetFileVersion(), width, height))
        return DefaultChoice;
    return ChoiceOf(width, height);
}

// Returns true only when the file was written. The producer, the frozen clock and the buffers
// belong to local objects, so each early return releases what was set up before it.
bool SaveImageDialog::SaveStill(const RenderProducer::Sources& sources, std::int32_t preset, const String& path,
                                const Allocator& allocate)
{
    // Decided before the producer is made, because the producer is created for one of the two
    // outputs.
    const bool exr = IsExrPath(path);
    std::unique_ptr<RenderProducer> producer = RenderProducer::Create(sources, preset, exr);
    if (!producer)
        return false;
    // One instant of the live state for the whole still: the mechanical and video threads hold at that time.
    FrozenClock frozen(sources.project->GetRealTimeManager());
    const std::uint32_t width = producer->GetWidth(), height = producer->GetHeight();
    if (exr)
    {
        // The producer states how many bytes it will write; a size of 0 is treated as a failed
        // render before anything is allocated.
        const std::size_t size = producer->GetDestinationSize();
        if (size == 0)
        {
            LogRenderFailure();
            return false;
        }
        // The calloc block starts zeroed. Running out of memory returns false without a log entry,
        // since the log line is meant for render failures.
        std::unique_ptr<void, FreeBlock> block(allocate ? allocate(size) : std::calloc(size, 1));
        if (!block)
            return false;
        if (!producer->Render(0, block.get()))
        {
            LogRenderFailure();
            return false;
        }
        // The path as it is: the writer names the file with every character of it.
        return Core::Imaging::WriteExr(path, static_cast<const std::uint16_t*>(block.get()), width, height);
    }
    // The still is written as an opaque picture (RGB), as the view shows it: the frame's coverage in alpha is left
    // out.
    Core::Types::Ref<Core::Imaging::Image> image(Core::Imaging::Image::Create(width, height, false));
    if (!image)
        return false;
    // An empty frame counts as a render failure, and testing for it first keeps Render from being
    // called for it.
    if (width == 0 || height == 0 || !producer->Render(0, image->GetPixels()))
    {
        LogRenderFailure();
        return false;
    }
    return image->Save(path);
}

bool SaveImageDialog::OnCreate(WindowHandle&)
{
    // Worked out before any control exists and used once the list is filled. Without a project the
    // default entry is selected.
    const int choice = sources.project != nullptr ? InitialChoice(*sources.project) : DefaultChoice;
    Core::Windows::BoxLayout* box = root.AddBoxLayout(1);
    if (box != nullptr)
    {
        if (auto* label = Core::Windows::Controls::Static::Create(WindowHandle(handle),
                                                                   Translate(u"SaveImageDialog", u"FileName"), false))
            box->AddWindow(WindowHandle(label->handle), label->GetPreferredSize(), Vector2i(1, 0));
        box->AddSpace(Vector2i(0, 2), Vector2i(0, 0));
        if (auto* name = Core::Windows::Controls::EditBox::Create(
                WindowHandle(handle), nullptr,
                Core::Windows::Controls::EditBox::SunkenEdge | Core::Windows::Controls::EditBox::ReadOnly, 0, 0, 500,
                20))
        {
            name->SetText(path);
            box->AddWindow(WindowHandle(name->handle), name->GetPreferredSize(), Vector2i(1, 0));
        }
        box->AddSpace(Vector2i(0, 7), Vector2i(0, 0));
        if (auto* label = Core::Windows::Controls::Static::Create(
                WindowHandle(handle), Translate(u"SaveImageDialog", u"Resolution"), false))
            box->AddWindow(WindowHandle(label->handle), label->GetPreferredSize(), Vector2i(1, 0));
        box->AddSpace(Vector2i(0, 2), Vector2i(0, 0));
        resolutionBox = Core::Windows::Controls::ComboBox::Create(WindowHandle(handle), this, false);
        if (resolutionBox != nullptr)
        {
            for (const char16_t* text : ChoiceTexts)
                resolutionBox->AddItem(new Core::Windows::Controls::ComboBoxItem(String(text)));
            // Sent after the items are added, because a combo box can only select an entry that it
            // already has.
            Native::SendMessage(resolutionBox->GetComboBox().handle,
                                Native::Controls::ComboBoxMessages::SetCurrentSelection, std::uintptr_t(choice), 0);
            box->AddWindow(WindowHandle(resolutionBox->handle), resolutionBox->GetPreferredSize(), Vector2i(1, 0));
        }
    }
    root.AddSpace(Vector2i(0, 6), Vector2i(1, 1));
    AddButtonRow(root, 0, {{u"SaveImageDialog", u"Save", OkCommand}, {u"Common", u"Cancel", CancelCommand}});
    KeepLayoutSize();
    return true;
}

// The combo box reports a negative number when nothing is selected. That, an index past the list
// and a missing box all give DefaultChoice, so Save always forms one of the offered presets.
int SaveImageDialog::GetChoice() const
{
    if (resolutionBox == nullptr)
        return DefaultChoice;
    const std::intptr_t selected = Native::SendMessage(resolutionBox->GetComboBox().handle,
                                                       Native::Controls::ComboBoxMessages::GetCurrentSelection, 0, 0);
    return selected >= 0 && selected < ChoiceCount ? int(selected) : DefaultChoice;
}

// Runs the whole render inside the command handler, so the dialog handles no further input until
// the still is done.
void SaveImageDialog::Save()
{
    const std::int32_t preset = FirstPreset + GetChoice();
    const int previous = Native::SetCursor(Native::Cursors::Wait);
    const bool done = SaveStill(sources, preset, path, allocatorForTests);
    // The cursor is restored before any message box appears. A previous value of 0 means there was
    // no cursor to return to, so the arrow is used.
    Native::SetCursor(previous != 0 ? previous : Native::Cursors::Arrow);
    if (done)
    {
        std::uint32_t width = 0, height = 0;
        // The preset's own size is stored, since ChoiceOf compares with exactly these numbers when
        // the dialog opens next time.
        RenderProducer::GetPresetResolution(preset, width, height);
        {
            // The project's UI settings change outside the undo history: the change records nothing.
            Model::Base::Document::ChangeScope change(sources.project);
            // The result is not checked: the still is already on disk, and a resolution that could
            // not be remembered does not make the save a failure.
            StoreResolution(sources.project->GetUISettings(), width, height);
        }
        // Set before the run ends, because Show reads it right after ShowModal returns.
        saved = true;
        EndModal();
        return;
    }
    // The run is not ended here, so after closing the message the user can pick another resolution
    // and try again, or cancel.
    Core::Windows::ShowMessageBox(WindowHandle(handle), Translate(u"SaveImageDialog", u"ResourceError"),
                                  Translate(u"SaveImageDialog", u"Title"),
                                  Native::MessageBoxTypes::Ok | Native::MessageBoxTypes::IconError);
}

void SaveImageDialog::OnCommand(WindowHandle&, WindowHandle, std::uint16_t, std::uint16_t id)
{
    if (id == OkCommand)
        Save();
    else if (id == CancelCommand)
        EndModal();
}

} // namespace UI::Dialogs
