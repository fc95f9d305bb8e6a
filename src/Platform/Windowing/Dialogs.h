#pragma once

// The common dialogs of the layer, all of them modal windows of its own: message boxes, the open and save file
// dialogs and the colour dialog.
//
// Who answers: each kind has an answer hook that stands for the user (tests set it); with a hook set, no window is
// shown and the hook's answer is the result. Without one the dialog window is shown and run in a modal loop: on a
// display (X11 backend), or headless when a dialog idle hook is set, which then scripts the input. Headless with
// neither hook there is no one to answer and the dialog is cancelled at once.

#include "Platform/Windowing/Message.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Platform::Windowing
{

// Called whenever one of the dialog windows waits for input and nothing is queued, with that dialog (the innermost
// one when dialogs are nested); scripted input made inside it is handled next. Returning false cancels that
// dialog.
using DialogIdleHook = std::function<bool(WindowHandle dialog)>;
void SetDialogIdleHook(DialogIdleHook hook);
// Whether a window is one of these dialogs.
bool IsDialogWindow(WindowHandle window);

// Button ids of the dialogs (a Command with one of them ends a message box with it).
namespace DialogResults
{
constexpr int None = 0; // the box could not be shown
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Yes = 6;
constexpr int No = 7;
} // namespace DialogResults

// Message boxes: the buttons in the low four bits, an icon kind above them.
namespace MessageBoxTypes
{
constexpr unsigned Ok = 0x0;
constexpr unsigned OkCancel = 0x1;
constexpr unsigned YesNoCancel = 0x3;
constexpr unsigned YesNo = 0x4;
constexpr unsigned IconError = 0x10;
constexpr unsigned IconQuestion = 0x20;
constexpr unsigned IconWarning = 0x30;
constexpr unsigned IconInformation = 0x40;
} // namespace MessageBoxTypes

struct MessageBoxRequest
{
    WindowHandle owner = NoWindow;
    std::string text;
    std::string caption;
    unsigned type = MessageBoxTypes::Ok;
};
// Returns the id of the button the user chose.
using MessageBoxHook = std::function<int(const MessageBoxRequest& request)>;
void SetMessageBoxHook(MessageBoxHook hook);
// Shows the text with the buttons of the type; the id of the chosen button (Escape and closing choose Cancel, or
// No when there is no Cancel button, or Ok for a box with only Ok), DialogResults::None when it cannot be shown.
int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption, unsigned type);

// File dialogs.
namespace FileDialogFlags
{
constexpr unsigned OverwritePrompt = 0x00000002; // choosing an existing file asks before it is replaced
constexpr unsigned FileMustExist = 0x00001000;   // only existing files can be chosen
constexpr unsigned EnableSizing = 0x00800000;
} // namespace FileDialogFlags

struct FileDialogRequest
{
    WindowHandle owner = NoWindow;
    std::string title;
    // The file types: description and patterns ("*.jpg;*.jpeg") in turn, each ended by a NUL, and one more NUL
    // after the last pair.
    std::string filter;
    // The chosen type, counted from 1; in and out.
    unsigned filterIndex = 1;
    // In: the path the dialog starts with (it opens in the path's folder and shows its name); out: the chosen file.
    // UTF-8, of any length.
    std::string path;
    // Added, with a dot, to a name typed without an extension; empty for none.
    std::string defaultExtension;
    unsigned flags = 0;
};
// True when the hook stands for a user who confirmed request.path; false for cancelling.
using FileDialogHook = std::function<bool(FileDialogRequest& request, bool save)>;
void SetFileDialogHook(FileDialogHook hook);
// The open and save dialogs: true when the user chose a file (request.path and request.filterIndex then hold the
// choice); false when cancelled, with the request unchanged.
bool GetOpenFileName(FileDialogRequest& request);
bool GetSaveFileName(FileDialogRequest& request);

// Control ids of the file dialog, for scripts: the folder list, the file name field, the type list and the
// button that goes up one folder; Ok (1) and Cancel (2) are the buttons.
namespace FileDialogControls
{
constexpr std::uintptr_t Folder = 0x440;
constexpr std::uintptr_t List = 0x460;
constexpr std::uintptr_t Types = 0x470;
constexpr std::uintptr_t Name = 0x480;
constexpr std::uintptr_t Up = 0x40A;
} // namespace FileDialogControls

// The colour dialog. Colours are 0x00BBGGRR values; the high byte of the initial value is kept in the result.
struct ColorRequest
{
    WindowHandle owner = NoWindow;
    std::uint32_t color = 0;
    std::uint32_t* customColors = nullptr; // 16 entries, read and written
};
// Returning true confirms the colour the hook leaves in the value; it may change the custom colours.
using ColorDialogHook = std::function<bool(ColorRequest& request)>;
void SetColorDialogHook(ColorDialogHook hook);
// True when the user confirmed; request.color then holds the choice, and the custom colours what the user left
// in them (also when cancelled, as the user defined them).
bool ChooseColor(ColorRequest& request);

// Control ids of the colour dialog, for scripts: the first of the 48 basic colour swatches (the others follow),
// the first of the 16 custom swatches, the red, green and blue fields and the button that puts the current colour
// into the selected custom swatch.
namespace ColorDialogControls
{
constexpr std::uintptr_t FirstBasic = 0x500;
constexpr std::uintptr_t FirstCustom = 0x540;
constexpr std::uintptr_t Red = 0x2C2;
constexpr std::uintptr_t Green = 0x2C3;
constexpr std::uintptr_t Blue = 0x2C4;
constexpr std::uintptr_t AddCustom = 0x2C8;
constexpr std::uintptr_t Preview = 0x2C5;
} // namespace ColorDialogControls

} // namespace Platform::Windowing
