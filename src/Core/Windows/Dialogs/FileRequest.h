#pragma once

#include "Core/Destructable.h"
#include "Core/Types/Collections/PtrArrayList.h"
#include "Core/Types/String.h"
#include "Core/Windows/WindowHandle.h"

#include <string>

namespace Core::Windows::Dialogs
{

// The open and save dialogs, run as modal loops, handing back the chosen path. Filter texts describe the file
// types as pairs of a description and its patterns, each ended by '#' ("PNG image#*.png#"), so that they can be
// built from translated phrases with placeholders.
class FileRequest
{
public:
    // One file type of a save dialog.
    class FileFormat : public Core::Destructable
    {
    public:
        // extensions: one or more patterns separated by ';' ("*.jpg;*.jpeg"); showExtensions puts them after the
        // description in parentheses.
        FileFormat(const Types::String& description, const Types::String& extensions, bool showExtensions)
            : description(description), extensions(extensions), showExtensions(showExtensions)
        {
        }
        Types::String description;
        Types::String extensions;
        bool showExtensions;
    };
    using FileFormats = Types::Collections::PtrArrayList<FileFormat>;

    // Lets the user choose an existing file. True when a file was chosen: the path then holds it. A null path
    // gives false without a dialog; cancelling leaves the path as it was.
    static bool Open(WindowHandle owner, const Types::String& title, const Types::String& filter, Types::String& path);
    // Lets the user choose a file to write, of one of the formats (in the order they are offered); choosing an
    // existing file asks first, and a name without an extension takes that of the first format.
    static bool Save(WindowHandle owner, const Types::String& title, const FileFormats& formats, Types::String& path);

    // The filter text of the formats: "{0} ({1})#{2}#" or "{0}#{1}#" for each.
    static Types::String MakeFilter(const FileFormats& formats);
    // The filter in the form the dialog takes: every '#' a NUL, and one NUL more at the end.
    static std::string MakeFilterBuffer(const Types::String& filter);
    // The first pattern of the first format without its leading "*." ("*.jpg;*.jpeg" gives "jpg"); null when
    // there are no formats or the first has no extensions.
    static Types::String GetDefaultExtension(const FileFormats& formats);
};

} // namespace Core::Windows::Dialogs
