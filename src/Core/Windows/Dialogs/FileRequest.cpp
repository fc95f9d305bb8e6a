/*
 * Prepares and runs the open and save dialogs. Filters are built as text with '#' as the separator
 * and turned into the dialog's NUL-separated form just before use. Open and Save differ in their
 * flags and in where the filter comes from, and both end in Run, which shows the dialog and writes
 * the path back only on success.
 */
#include "Core/Windows/Dialogs/FileRequest.h"

#include "Core/Windows/Window.h"
#include "Platform/Windowing/Dialogs.h"

namespace Core::Windows::Dialogs
{
namespace Native = Platform::Windowing;
using Types::String;

String FileRequest::MakeFilter(const FileFormats& formats)
{
    String filter(u"");
    for (FileFormat* format : formats)
    {
        // Null entries are skipped, so the dialog's filter numbers count the formats that remain.
        if (format == nullptr)
            continue;
        String pair(format->showExtensions ? u"{0} ({1})#{2}#" : u"{0}#{1}#");
        pair.Format(format->description);
        pair.Format(format->extensions);
        // The longer pattern names the extensions twice, once for the eye and once as the real
        // pattern: "PNG image (*.png)#*.png#".
        if (format->showExtensions)
            pair.Format(format->extensions);
        filter.Append(pair);
    }
    return filter;
}

// "PNG image#*.png#" becomes the two strings, each ended by a NUL, and the extra NUL marks the end
// of the list. Replacing single bytes is sound in UTF-8, where '#' never occurs inside a longer
// character. A description must not contain '#', as it would be split there.
std::string FileRequest::MakeFilterBuffer(const String& filter)
{
    std::string buffer = filter.ToUtf8String();
    for (char& c : buffer)
        if (c == '#')
            c = '\0';
    buffer.push_back('\0');
    return buffer;
}

String FileRequest::GetDefaultExtension(const FileFormats& formats)
{
    FileFormat* first = formats.Get(0);
    if (first == nullptr || first->extensions.IsEmpty())
        return String();
    std::u16string extensions(first->extensions.Text(), static_cast<std::size_t>(first->extensions.Length()));
    // Leading separators are passed over, so ";*.png" still yields "png"; a text of nothing but
    // separators yields null.
    std::size_t start = extensions.find_first_not_of(u';');
    if (start == std::u16string::npos)
        return String();
    std::size_t end = extensions.find(u';', start);
    std::u16string pattern = extensions.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    // Two characters or fewer leave nothing once the leading "*." is cut off.
    if (pattern.size() <= 2)
        return String();
    pattern.erase(0, 2);
    return String(pattern.c_str(), static_cast<int>(pattern.size()));
}

namespace
{
// The caller's path is replaced as the last step, so a cancelled dialog or a null result leaves it
// untouched.
bool Run(Native::FileDialogRequest& request, bool save, String& path)
{
    // The whole path goes to the dialog and comes back whole: paths are not cut at any length.
    request.path = path.ToUtf8String();
    // ModalDepth is raised for exactly as long as the dialog runs, and ModalEndCount goes up once
    // it has closed, whether or not a file was chosen.
    ModalDepth.fetch_add(1);
    bool chosen = save ? Native::GetSaveFileName(request) : Native::GetOpenFileName(request);
    ModalDepth.fetch_sub(1);
    ModalEndCount.fetch_add(1);
    if (!chosen)
        return false;
    String result = String::FromUtf8(request.path);
    if (!result.IsNotNull())
        return false;
    path = result;
    return true;
}
} // namespace

bool FileRequest::Open(WindowHandle owner, const String& title, const String& filter, String& path)
{
    if (!path.IsNotNull())
        return false;
    Native::FileDialogRequest request;
    request.owner = owner.handle;
    request.title = title.ToUtf8String();
    request.filter = MakeFilterBuffer(filter);
    // Filter numbers start at 1, so this preselects the first pair.
    request.filterIndex = 1;
    request.flags = Native::FileDialogFlags::EnableSizing | Native::FileDialogFlags::FileMustExist;
    return Run(request, false, path);
}

bool FileRequest::Save(WindowHandle owner, const String& title, const FileFormats& formats, String& path)
{
    if (!path.IsNotNull())
        return false;
    Native::FileDialogRequest request;
    request.owner = owner.handle;
    request.title = title.ToUtf8String();
    request.filter = MakeFilterBuffer(MakeFilter(formats));
    request.filterIndex = 1;
    request.flags = Native::FileDialogFlags::EnableSizing | Native::FileDialogFlags::OverwritePrompt;
    String extension = GetDefaultExtension(formats);
    // Without a usable extension the field keeps its initial value.
    if (extension.IsNotNull())
        request.defaultExtension = extension.ToUtf8String();
    return Run(request, true, path);
}

} // namespace Core::Windows::Dialogs
