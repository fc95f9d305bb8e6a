// The stored forms of a measure: its "Measure" element and its stream record.
#include "Core/IO/StreamWriter.h"
#include "Model/Base/Objects/Measure.h"

#include <memory>

namespace Model::Base
{

using Core::IO::BlockTree;
using Core::IO::StreamingContext;
using Core::IO::StreamReader;
using Core::IO::StreamWriter;
using Core::Types::String;

namespace
{

// Shared by ReadTree and WriteTreeContent, so that the label's keys are written and looked up
// under the same prefix. The string is built once, at the first call.
const String& LabelPrefix()
{
    static const String prefix(u"UnitAnnotation");
    return prefix;
}

} // namespace

Measure* Measure::ReadTree(StreamingContext& context, const BlockTree* element, Document* document)
{
    if (!element || !(element->GetName() == u"Measure"))
        return nullptr;
    // The type stays 0, which shows nothing, until the element's value is read. The unique_ptr
    // deletes the half-read measure on a failure.
    auto read = std::make_unique<Measure>(document, 0);
    Object::ReadTreeFields(*read, context, element, nullptr);
    element->GetDword(context, u"Type", read->type);
    // The key is the handle's name followed by "Transformation"; the matrix goes straight into the handle.
    if (MeasureHandle* start = read->GetStartHandle())
        element->GetMatrix4f(context, u"StartHandleTransformation", *start->Transformation.GetValuePointer());
    if (MeasureHandle* end = read->GetEndHandle())
        element->GetMatrix4f(context, u"EndHandleTransformation", *end->Transformation.GetValuePointer());
    if (MeasureAnnotation* label = read->GetAnnotation())
        label->ReadPlotTransformationsTree(context, element, LabelPrefix());
    if (context.HasFailed())
        return nullptr;
    return read.release();
}

Measure* Measure::ReadStream(StreamingContext& context, StreamReader& reader, Document* document)
{
    auto read = std::make_unique<Measure>(document, 0);
    read->type = reader.ReadInt32();
    if (reader.HasFailed() || !Object::ReadStreamFields(*read, context, reader, nullptr))
    {
        context.SetFailed();
        return nullptr;
    }
    // Both matrices are read into locals before a handle is looked at, so the reader's position
    // does not depend on the handles being there.
    const Core::Types::Composite::Matrix4f start = Object::ReadStreamMatrix(reader);
    const Core::Types::Composite::Matrix4f end = Object::ReadStreamMatrix(reader);
    // The test is strict: a stream of version 230000012 has no precision and keeps the default
    // CentimeterOrInch, one of 230000013 has it. WriteStream makes the same test, and the two must
    // change together, or everything after this value is read from the wrong place.
    if (context.GetFileVersion() > VersionPrecisionAfter)
        *read->Precision.GetValuePointer() = static_cast<Precisions>(reader.ReadInt32());
    if (MeasureHandle* handle = read->GetStartHandle())
        *handle->Transformation.GetValuePointer() = start;
    if (MeasureHandle* handle = read->GetEndHandle())
        *handle->Transformation.GetValuePointer() = end;
    if (MeasureAnnotation* label = read->GetAnnotation())
        Annotation::ReadStreamFields(*label, context, reader);
    return FinishStreamRead(std::move(read), context, reader);
}

bool Measure::WriteTreeContent(StreamingContext& context, BlockTree* element) const
{
    const MeasureHandle* start = GetStartHandle();
    const MeasureHandle* end = GetEndHandle();
    const MeasureAnnotation* label = GetAnnotation();
    // Tested before the element is begun, so a measure that lacks a part fails the context without
    // leaving a partial element.
    if (!start || !end || !label)
    {
        context.Fail(u"measure", u"it has lost a handle or its label");
        return false;
    }
    return WriteClassElement(context, element, String(u"Measure"), [&](BlockTree* own) {
        // The && chain stops at the first value that cannot be added, and that result goes back to
        // WriteClassElement.
        return own->AddInt(context, u"Type", type) &&
               own->AddMatrix4f(context, u"StartHandleTransformation", start->Transformation.Get()) &&
               own->AddMatrix4f(context, u"EndHandleTransformation", end->Transformation.Get()) &&
               label->WritePlotTransformationsTree(context, own, LabelPrefix());
    });
}

bool Measure::WriteStream(StreamingContext& context, StreamWriter& writer) const
{
    const MeasureHandle* start = GetStartHandle();
    const MeasureHandle* end = GetEndHandle();
    const MeasureAnnotation* label = GetAnnotation();
    if (!start || !end || !label)
    {
        context.Fail(u"measure", u"it has lost a handle or its label");
        return false;
    }
    // A version that cannot hold the measure is no failure: nothing is written and the caller
    // carries on.
    if (!IsSupportedByVersion(context))
        return true;
    WriteStreamHeader(*this, writer);
    // From here the order is the one ReadStream expects: type, object part, start, end, precision,
    // label.
    writer.WriteInt32(type);
    if (!WriteStreamFields(*this, context, writer))
        return false;
    // The handles' results can be ignored, because a handle that fails marks the context, which
    // the last line returns.
    start->WriteStream(context, writer);
    end->WriteStream(context, writer);
    if (context.GetFileVersion() > VersionPrecisionAfter)
        writer.WriteInt32(Precision.Get());
    if (!label->WriteStream(context, writer) || writer.HasFailed())
        context.SetFailed();
    return !context.HasFailed();
}

} // namespace Model::Base
