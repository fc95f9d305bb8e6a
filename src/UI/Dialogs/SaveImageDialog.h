#pragma once

#include "Core/Types/String.h"
#include "Core/Windows/Controls/ComboBox.h"
#include "Core/Windows/WindowHandle.h"
#include "UI/Dialogs/ModalDialog.h"
#include "UI/Support/RenderProducer.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace Model::Base
{
class UISettings;
}

namespace UI::Dialogs
{

// Saves a still of a live simulator view at one of four resolutions, whatever the view's own size: the file name
// (chosen before, in the save file dialog) shown read-only, the resolution in a drop-down list, "Save" and
// "Cancel". Save renders the view node off screen with a render producer while the real-time clock is frozen at
// one instant, writes JPEG or PNG through the image writer or, for a name ending ".exr" in any case, EXR with half
// floats, and then remembers the resolution in the project and closes. A save that fails shows the error box and
// leaves the dialog open for another try; nothing is remembered then.
//
// The stored choice is "SaveImageDialogLastResolution" of the project's UI settings: width and height (u32
// little-endian each) and three zero bytes. A project of file version 230000004 or older reads it as 9 bytes,
// a newer one as 11; a value shorter than that, longer than the 11 bytes written, or of a size that is no choice
// opens the dialog at "1920 x 1080".
//
// Runs on the view's thread (the view opens it there), over the view window.
class SaveImageDialog : public ModalDialog, public Core::Windows::Controls::ComboBoxHandler
{
public:
    static constexpr const char16_t* SettingName = u"SaveImageDialogLastResolution";
    // Projects of later file versions store the choice's two extra bytes.
    static constexpr std::uint32_t LastShortValueVersion = 230000004;
    static constexpr std::uint32_t ShortValueSize = 9;
    static constexpr std::uint32_t ValueSize = 11;
    // The choices are presets 2 to 5 of the render producer, in list order; "1920 x 1080" is the default.
    static constexpr int ChoiceCount = 4;
    static constexpr std::int32_t FirstPreset = 2;
    static constexpr int DefaultChoice = 1;

    // Shows the dialog over the owner for the sources' view; true when it saved an image before it closed.
    static bool Show(Core::Windows::WindowHandle owner, const UI::Support::RenderProducer::Sources& sources,
                     const Core::Types::String& path);

    // Whether the path names an EXR file: at least 4 characters ending ".exr" in any case.
    static bool IsExrPath(const Core::Types::String& path);
    // The stored size; false when there is none or it does not read (see above).
    static bool ReadStoredResolution(const Model::Base::UISettings& settings, std::uint32_t fileVersion,
                                     std::uint32_t& width, std::uint32_t& height);
    static bool StoreResolution(Model::Base::UISettings& settings, std::uint32_t width, std::uint32_t height);
    // The list index of the choice of that size; DefaultChoice for any other size.
    static int ChoiceOf(std::uint32_t width, std::uint32_t height);
    // The list index the dialog of this project opens with.
    static int InitialChoice(const Model::Base::Project& project);

    // Where a still's pixels are kept while it is written: a zeroed block of the size, or null.
    using Allocator = std::function<void*(std::size_t size)>;
    // Renders the view at the preset and writes the file the path names: EXR for an EXR path, else by the path's
    // ending through the image writer. The real-time clock is frozen at the current time meanwhile and always
    // runs again afterwards. False when there is no producer, the pixels' block cannot be had (allocate; null:
    // the heap), the render fails (logged) or the file cannot be written.
    static bool SaveStill(const UI::Support::RenderProducer::Sources& sources, std::int32_t preset,
                          const Core::Types::String& path, const Allocator& allocate = nullptr);

    bool OnCreate(Core::Windows::WindowHandle& window) override;
    // 1: saves at the chosen resolution (see above); 2: ends the run.
    void OnCommand(Core::Windows::WindowHandle& window, Core::Windows::WindowHandle control, std::uint16_t code,
                   std::uint16_t id) override;
    void OnSelectionChosen(Core::Windows::Controls::ComboBox*) override {}
    void OnComboBoxClosed(Core::Windows::Controls::ComboBox*) override {}

    // Where a test may take the pixels' block from (null: the heap).
    static Allocator allocatorForTests;

private:
    SaveImageDialog(const UI::Support::RenderProducer::Sources& sources, const Core::Types::String& path,
                    bool& saved)
        : sources(sources), path(path), saved(saved)
    {
    }
    // The selected list index, DefaultChoice without a box or a selection.
    int GetChoice() const;
    void Save();

    UI::Support::RenderProducer::Sources sources;
    Core::Types::String path;
    bool& saved;
    Core::Windows::Controls::ComboBox* resolutionBox = nullptr;
};

} // namespace UI::Dialogs
