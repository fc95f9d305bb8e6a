#include "Platform/Windowing/Controls/Controls.h"
#include "Platform/Windowing/DialogWindow.h"
#include "Platform/Windowing/Dialogs.h"
#include "Platform/Windowing/MessageWindow.h"
#include "Platform/Windowing/Window.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace Platform::Windowing
{
namespace
{
namespace fs = std::filesystem;
namespace C = Controls;

std::mutex& HookLock()
{
    static std::mutex lock;
    return lock;
}
FileDialogHook& Hook()
{
    static FileDialogHook hook;
    return hook;
}

struct FileType
{
    std::string description;
    std::vector<std::string> patterns;
};

// The pairs of a NUL-separated filter; reading stops at the empty string that ends it, or at the end of the text.
std::vector<FileType> ParseFilter(const std::string& filter)
{
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at < filter.size())
    {
        std::size_t end = filter.find('\0', at);
        if (end == std::string::npos)
            end = filter.size();
        if (end == at)
            break;
        parts.push_back(filter.substr(at, end - at));
        at = end + 1;
    }
    std::vector<FileType> types;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
    {
        FileType type{parts[i], {}};
        std::size_t from = 0;
        const std::string& list = parts[i + 1];
        while (from <= list.size())
        {
            std::size_t end = list.find(';', from);
            if (end == std::string::npos)
                end = list.size();
            std::string pattern = list.substr(from, end - from);
            pattern.erase(0, pattern.find_first_not_of(' '));
            pattern.erase(pattern.find_last_not_of(' ') + 1);
            if (!pattern.empty())
                type.patterns.push_back(pattern);
            from = end + 1;
        }
        types.push_back(std::move(type));
    }
    return types;
}

char Fold(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Wildcard match of a whole name: '*' any run, '?' one byte; letters without regard to case, as the patterns of
// file types are written ("*.jpg" takes "PHOTO.JPG"). "*.*" takes every name, with or without a dot.
bool Matches(const std::string& name, const std::string& pattern)
{
    if (pattern == "*.*" || pattern == "*")
        return true;
    std::size_t n = 0, p = 0, star = std::string::npos, mark = 0;
    while (n < name.size())
    {
        if (p < pattern.size() && (pattern[p] == '?' || Fold(pattern[p]) == Fold(name[n])))
            ++n, ++p;
        else if (p < pattern.size() && pattern[p] == '*')
            star = p++, mark = n;
        else if (star != std::string::npos)
            p = star + 1, n = ++mark;
        else
            return false;
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool HasWildcard(const std::string& text)
{
    return text.find_first_of("*?") != std::string::npos;
}

// The extension a concrete pattern names ("*.png" gives "png"); empty for patterns with more wildcards.
std::string ExtensionOf(const std::string& pattern)
{
    if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0)
        return {};
    std::string extension = pattern.substr(2);
    return HasWildcard(extension) ? std::string() : extension;
}

std::string Utf8(const fs::path& path)
{
    auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

fs::path PathOf(const std::string& utf8)
{
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

bool IsFolder(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

bool Exists(const fs::path& path)
{
    std::error_code error;
    return fs::exists(path, error);
}

// A folder as the dialog shows it: absolute, without "." or ".." parts and without a trailing separator.
fs::path NormalFolder(const fs::path& path)
{
    std::error_code error;
    fs::path normal = fs::absolute(path, error).lexically_normal();
    if (normal.filename().empty() && normal != normal.root_path())
        normal = normal.parent_path();
    return normal;
}

int CompareNames(const std::string& a, const std::string& b)
{
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (Fold(a[i]) != Fold(b[i]))
            return Fold(a[i]) < Fold(b[i]) ? -1 : 1;
    return a.size() == b.size() ? a.compare(b) : (a.size() < b.size() ? -1 : 1);
}

struct Entry
{
    std::string name;
    bool folder = false;
};

class FileDialog : public Detail::DialogHandler
{
public:
    FileDialog(FileDialogRequest& request, bool save) : request(request), save(save), types(ParseFilter(request.filter))
    {
        if (types.empty())
            types.push_back(FileType{"All files", {"*"}});
        typeIndex = request.filterIndex >= 1 && request.filterIndex <= types.size() ? request.filterIndex - 1 : 0;
    }

    bool Run()
    {
        constexpr int width = 560, height = 380;
        std::string title = request.title.empty() ? (save ? "Save As" : "Open") : request.title;
        dialog = Detail::CreateDialogWindow(request.owner, title, width, height, this,
                                            (request.flags & FileDialogFlags::EnableSizing) != 0);
        if (dialog == NoWindow)
            return false;
        auto add = [&](const char* className, const std::string& text, std::uint32_t style, std::uintptr_t id,
                       std::uint32_t extendedStyle = 0) {
            return Detail::AddControl(dialog, className, text, style, 0, 0, 0, 0, id, extendedStyle);
        };
        folderCaption = add(C::ClassNames::Static, save ? "Save in:" : "Look in:", 0, 0xFFFF);
        folderLabel = add(C::ClassNames::Static, "", 0, FileDialogControls::Folder);
        upButton = add(C::ClassNames::Button, "Up", Styles::TabStop, FileDialogControls::Up);
        list = add(C::ClassNames::ListBox, "", Styles::TabStop | C::ListBoxStyles::Notify, FileDialogControls::List,
                   C::ClientEdge);
        nameCaption = add(C::ClassNames::Static, "File name:", 0, 0xFFFF);
        name = add(C::ClassNames::Edit, "", Styles::TabStop | C::EditStyles::AutoHorizontalScroll,
                   FileDialogControls::Name, C::ClientEdge);
        typeCaption = add(C::ClassNames::Static, save ? "Save as type:" : "Files of type:", 0, 0xFFFF);
        typeList = add(C::ClassNames::ComboBox, "", Styles::TabStop | C::ComboBoxStyles::DropDownList,
                       FileDialogControls::Types);
        okButton = add(C::ClassNames::Button, save ? "Save" : "Open",
                       Styles::TabStop | C::ButtonStyles::DefaultPushButton, DialogResults::Ok);
        cancelButton = add(C::ClassNames::Button, "Cancel", Styles::TabStop, DialogResults::Cancel);
        Arrange(width, height);
        for (const FileType& type : types)
            C::ComboBox::AddString(typeList, type.description);
        C::ComboBox::SetCurrentSelection(typeList, typeIndex);

        // Start in the folder of the path and show its name; a path without an existing folder stays whole in
        // the name field, with the current folder listed.
        std::error_code error;
        fs::path start = PathOf(request.path);
        folder = fs::current_path(error);
        std::string startName;
        if (!request.path.empty() && IsFolder(start))
            folder = start;
        else if (!request.path.empty() && start.has_parent_path() && IsFolder(start.parent_path()))
        {
            folder = start.parent_path();
            startName = Utf8(start.filename());
        }
        else
            startName = request.path;
        folder = NormalFolder(folder);
        SetName(startName);
        Fill();
        bool ran = Detail::RunDialog(dialog, request.owner, *this, name);
        if (!ran || !confirmed)
            return false;
        request.path = chosen;
        request.filterIndex = typeIndex + 1;
        return true;
    }

    bool Handle(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                std::intptr_t& result) override
    {
        if (message == Messages::Size && okButton != NoWindow)
        {
            // A dialog that can be sized keeps its rows at the bottom and its buttons at the right; the list
            // takes what is left.
            Rect client = GetClientRect(window);
            Arrange(client.Width(), client.Height());
            result = 0;
            return true;
        }
        if (message != Messages::Command)
            return false;
        result = 0;
        auto id = static_cast<std::uintptr_t>(wParam & 0xFFFF);
        auto code = static_cast<std::uint16_t>(wParam >> 16);
        auto from = static_cast<WindowHandle>(lParam);
        if (id == DialogResults::Ok && (from == NoWindow || code == C::ButtonNotifications::Clicked))
            Confirm();
        else if (id == DialogResults::Cancel)
            done = true;
        else if (id == FileDialogControls::Up && code == C::ButtonNotifications::Clicked)
            Enter(folder.parent_path());
        else if (id == FileDialogControls::List && code == C::ListBoxNotifications::SelectionChange)
        {
            const Entry* entry = Selected();
            if (entry != nullptr && !entry->folder)
                SetName(entry->name);
        }
        else if (id == FileDialogControls::List && code == C::ListBoxNotifications::DoubleClick)
        {
            const Entry* entry = Selected();
            if (entry != nullptr && entry->folder)
                Enter(folder / PathOf(entry->name));
            else if (entry != nullptr)
            {
                SetName(entry->name);
                Confirm();
            }
        }
        else if (id == FileDialogControls::Types && code == C::ComboBoxNotifications::SelectionChange)
        {
            auto index = C::ComboBox::GetCurrentSelection(typeList);
            if (index >= 0 && static_cast<std::size_t>(index) < types.size())
                typeIndex = static_cast<unsigned>(index);
            typedPattern.clear();
            Fill();
        }
        return true;
    }

private:
    // Places the controls for a client area of the size (the dialog starts at 560 x 380; it is never narrower or
    // lower than that for its controls).
    void Arrange(int width, int height)
    {
        width = std::max(width, 560);
        height = std::max(height, 380);
        MoveWindow(folderCaption, 12, 14, 80, 18, true);
        MoveWindow(folderLabel, 96, 14, width - 200, 18, true);
        MoveWindow(upButton, width - 92, 10, 80, 23, true);
        MoveWindow(list, 12, 40, width - 24, height - 130, true);
        MoveWindow(nameCaption, 12, height - 74, 90, 18, true);
        MoveWindow(name, 110, height - 77, width - 220, 22, true);
        MoveWindow(okButton, width - 92, height - 78, 80, 23, true);
        MoveWindow(typeCaption, 12, height - 40, 90, 18, true);
        MoveWindow(typeList, 110, height - 43, width - 220, 200, true); // the field and its list
        MoveWindow(cancelButton, width - 92, height - 44, 80, 23, true);
    }

    // Puts a text into the name field as the program (the field's caret goes to its start).
    void SetName(const std::string& text) const { C::Edit::SetText(name, text); }

    const Entry* Selected() const
    {
        auto index = C::ListBox::GetCurrentSelection(list);
        if (index < 0 || static_cast<std::size_t>(index) >= entries.size())
            return nullptr;
        return &entries[static_cast<std::size_t>(index)];
    }

    void Enter(const fs::path& target)
    {
        if (!IsFolder(target))
            return;
        folder = NormalFolder(target);
        SetName("");
        Fill();
    }

    // Lists the folders, then the files that match the chosen type (or the pattern typed into the name field).
    void Fill()
    {
        SetWindowText(folderLabel, Utf8(folder));
        entries.clear();
        std::vector<std::string> patterns =
            typedPattern.empty() ? types[typeIndex].patterns : std::vector<std::string>{typedPattern};
        std::error_code error;
        for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
             !error && it != end; it.increment(error))
        {
            std::string entryName = Utf8(it->path().filename());
            if (entryName.empty() || entryName[0] == '.')
                continue;
            std::error_code kindError;
            bool isFolder = it->is_directory(kindError);
            if (!isFolder && std::none_of(patterns.begin(), patterns.end(),
                                          [&](const std::string& p) { return Matches(entryName, p); }))
                continue;
            entries.push_back(Entry{entryName, isFolder});
        }
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            if (a.folder != b.folder)
                return a.folder;
            return CompareNames(a.name, b.name) < 0;
        });
        C::ListBox::ResetContent(list);
        for (const Entry& entry : entries)
        {
            std::string shown = entry.folder ? entry.name + "/" : entry.name;
            C::ListBox::AddString(list, shown);
        }
    }

    void Warn(const std::string& text)
    {
        MessageBox(dialog, text, GetWindowText(dialog), MessageBoxTypes::Ok | MessageBoxTypes::IconWarning);
    }

    void Confirm()
    {
        std::string text = GetWindowText(name);
        if (text.empty())
        {
            const Entry* entry = Selected();
            if (entry != nullptr && entry->folder)
                Enter(folder / PathOf(entry->name));
            return;
        }
        if (HasWildcard(text) && text.find('/') == std::string::npos)
        {
            // A pattern typed as the name lists what it matches.
            typedPattern = text;
            Fill();
            return;
        }
        fs::path target = PathOf(text);
        if (target.is_relative())
            target = folder / target;
        target = target.lexically_normal();
        if (IsFolder(target))
        {
            Enter(target);
            return;
        }
        std::string fileName = Utf8(target.filename());
        if (fileName.empty())
            return;
        if (!request.defaultExtension.empty() && fileName.find('.', 1) == std::string::npos)
        {
            // A name without an extension takes that of the chosen type, or the default one.
            std::string extension;
            if (typedPattern.empty() && !types[typeIndex].patterns.empty())
                extension = ExtensionOf(types[typeIndex].patterns.front());
            if (extension.empty())
                extension = request.defaultExtension;
            target += "." + extension;
            fileName = Utf8(target.filename());
        }
        std::string whole = Utf8(target);
        if (!IsFolder(target.parent_path()))
        {
            Warn(whole + "\nPath does not exist.\nCheck the path and try again.");
            return;
        }
        bool exists = Exists(target);
        if ((request.flags & FileDialogFlags::FileMustExist) && !exists)
        {
            Warn(whole + "\nFile not found.\nCheck the file name and try again.");
            return;
        }
        if ((request.flags & FileDialogFlags::OverwritePrompt) && exists &&
            MessageBox(dialog, fileName + " already exists.\nDo you want to replace it?", "Confirm Save As",
                       MessageBoxTypes::YesNo | MessageBoxTypes::IconWarning) != DialogResults::Yes)
            return;
        chosen = whole;
        confirmed = true;
        done = true;
    }

    FileDialogRequest& request;
    bool save;
    std::vector<FileType> types;
    unsigned typeIndex = 0;
    std::string typedPattern;
    fs::path folder;
    std::vector<Entry> entries;
    WindowHandle dialog = NoWindow;
    WindowHandle folderLabel = NoWindow;
    WindowHandle list = NoWindow;
    WindowHandle name = NoWindow;
    WindowHandle typeList = NoWindow;
    WindowHandle folderCaption = NoWindow, upButton = NoWindow, nameCaption = NoWindow, typeCaption = NoWindow;
    WindowHandle okButton = NoWindow, cancelButton = NoWindow;
    std::string chosen;
    bool confirmed = false;
};

bool RunFileDialog(FileDialogRequest& request, bool save)
{
    FileDialogHook hook;
    {
        std::lock_guard lock(HookLock());
        hook = Hook();
    }
    if (hook)
    {
        FileDialogRequest answer = request;
        if (!hook(answer, save))
            return false;
        request.path = answer.path;
        request.filterIndex = answer.filterIndex;
        return true;
    }
    if (!Detail::CanShowDialog())
        return false;
    FileDialog dialog(request, save);
    return dialog.Run();
}
} // namespace

void SetFileDialogHook(FileDialogHook hook)
{
    std::lock_guard lock(HookLock());
    Hook() = std::move(hook);
}

bool GetOpenFileName(FileDialogRequest& request)
{
    return RunFileDialog(request, false);
}

bool GetSaveFileName(FileDialogRequest& request)
{
    return RunFileDialog(request, true);
}

} // namespace Platform::Windowing
