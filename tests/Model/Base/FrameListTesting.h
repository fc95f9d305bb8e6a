#pragma once

// Helpers of the frame list and wheel tests: filters, gobos and frames made in a document, a frame list written out
// as text ("name|F:106 G:Breakup O"), so that a comparison shows the whole list at once, and its stream record.

#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/StreamingContext.h"
#include "LibraryTesting.h"
#include "Model/Base/Library/FrameList.h"
#include "testfiles/Bytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace FrameListTesting
{

using namespace Model::Base;

// A filter with its code (its display name) and a colour of its own, of the library scheme that stores the colour
// as xyY (so that the tree form keeps it exactly).
inline Filter* MakeFilter(Document* document, const char* code, float x = 0.5f)
{
    auto* filter = new Filter(document);
    filter->LibrarySchemeRevision = Filter::XyySchemeRevision;
    *filter->Code.GetValuePointer() = Core::Types::String::FromUtf8(code);
    *filter->Color.GetValuePointer() = FilterColor(x, 0.3f, 0.25f, 5600.0f);
    return filter;
}

inline Gobo* MakeGobo(Document* document, const char* name, Gobo::Types type = Gobo::ImageGobo)
{
    auto* gobo = new Gobo(document);
    *gobo->Name.GetValuePointer() = Core::Types::String::FromUtf8(name);
    *gobo->Type.GetValuePointer() = type;
    return gobo;
}

inline FrameList::Frame* FilterFrame(Document* document, const char* code, float x = 0.5f)
{
    auto* frame = new FrameList::Frame(document);
    frame->FrameFilter.Set(MakeFilter(document, code, x), false);
    return frame;
}

inline FrameList::Frame* GoboFrame(Document* document, const char* name, Gobo::Types type = Gobo::ImageGobo)
{
    auto* frame = new FrameList::Frame(document);
    frame->FrameGobo.Set(MakeGobo(document, name, type), false);
    return frame;
}

inline FrameList::Frame* OpenFrame(Document* document)
{
    return new FrameList::Frame(document);
}

// "F:<filter's display name>" and/or "G:<gobo's display name>", or "O" for an open frame.
inline std::string Describe(const FrameList::Frame& frame)
{
    std::string text;
    if (const Filter* filter = frame.FrameFilter.Get())
        text += "F:" + filter->GetDisplayName().ToUtf8String();
    if (const Gobo* gobo = frame.FrameGobo.Get())
        text += (text.empty() ? "G:" : "+G:") + gobo->GetDisplayName().ToUtf8String();
    return text.empty() ? "O" : text;
}

// The name, "|" and the frames separated by blanks.
inline std::string Describe(const FrameList& list)
{
    std::string text = list.Name.Get().ToUtf8String() + "|";
    for (std::size_t i = 0; i < list.Frames.GetCount(); ++i)
        text += (i ? " " : "") + Describe(*list.Frames[i]);
    return text;
}

inline TestFiles::Bytes WriteStream(const FrameList& list, std::uint32_t version = 2020000021)
{
    return LibraryTesting::StreamBytes(list, version);
}

inline Core::Types::Uuid Id(const char* text)
{
    return Core::Types::Uuid::FromString(Core::Types::String::FromUtf8(text));
}

// The list read from the bytes; null when the read failed, which the context then says too.
inline std::unique_ptr<FrameList> ReadStream(const TestFiles::Bytes& bytes, Document* document,
                                             std::uint32_t version = 2020000021, bool slotFrames = false)
{
    Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    Core::IO::StreamingContext context(version);
    std::unique_ptr<FrameList> list(FrameList::ReadStream(context, reader, document, slotFrames));
    if ((list == nullptr) != context.HasFailed())
        ADD_FAILURE() << "the result and the context's failure flag disagree";
    if (list && reader.GetRemaining() != 0)
        ADD_FAILURE() << reader.GetRemaining() << " bytes left after the list";
    return list;
}

} // namespace FrameListTesting
