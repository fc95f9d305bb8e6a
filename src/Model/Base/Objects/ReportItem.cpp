/*
 * Stores, copies and places a point that carries report values. Reading and writing take their
 * optional fields from the same two version checks, so both lambdas must change together: a field
 * on one side alone would shift everything read after it. Visiting ends in the general object
 * visit.
 */
#include "Model/Base/Objects/ReportItem.h"

#include "Core/IO/ReadSupport.h"
#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Model/Base/Document/ProjectVisitor.h"

#include <memory>

namespace Model::Base
{

using Core::IO::ReadText;
using Core::IO::StreamingContext;
using Core::IO::StreamReader;
using Core::IO::StreamWriter;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

ReportItem::ReportItem(Document* document) : Object(Kind::ReportItem, false, document, TypeId) {}

Selectable* ReportItem::Clone(Document* target) const
{
    // The unique_ptr holds the copy until every value is set, so an exception on the way frees it.
    auto copy = std::make_unique<ReportItem>(target);
    copy->CopyObjectProperties(*this);
    copy->Sections.Set(Sections.Get(), false);
    copy->FirstText.Set(FirstText.Get(), false);
    copy->SecondText.Set(SecondText.Get(), false);
    copy->IntegerValue.Set(IntegerValue.Get(), false);
    copy->FirstValue.Set(FirstValue.Get(), false);
    copy->SecondValue.Set(SecondValue.Get(), false);
    return copy.release();
}

bool ReportItem::IsSupportedByVersion(const StreamingContext& context) const
{
    // The limit itself is excluded: version 240000001 does not hold the class, 240000002 does.
    return context.GetFileVersion() > VersionSupportedAfter;
}

bool ReportItem::Accept(ProjectVisitor& visitor)
{
    if (!visitor.PassesFilter(this))
        return false;
    visitor.VisitReportItem(this);
    return true;
}

Extent ReportItem::GetExtent(std::int32_t, const Matrix4f& matrix, std::int32_t, std::uint32_t,
                             const Model::Plots::PlotStyle*, const TextMetrics*) const
{
    // Elements 12 to 14 of the product are its translation, which is where the local origin lands.
    // Rotation and scale in Transformation therefore do not change the result.
    const Matrix4f placement = matrix * Transformation.Get();
    Extent extent;
    extent.Include(Vector3f(placement[12], placement[13], placement[14]));
    return extent;
}

ReportItem* ReportItem::ReadStream(StreamingContext& context, StreamReader& reader, Document* document)
{
    const std::uint32_t version = context.GetFileVersion();
    return ReadStreamRecord(std::make_unique<ReportItem>(document), context, reader, [&](ReportItem& item) {
        *item.Sections.GetValuePointer() = reader.ReadInt32();
        ReadText(reader, item.FirstText);
        ReadText(reader, item.SecondText);
        if (version > VersionAuxiliaryTextAfter)
            ReadText(reader, item.AuxiliaryText);
        // The two limits are independent: version 240000020 has the integer but no auxiliary text,
        // and 240000014 has neither. A skipped integer keeps the 1 it was constructed with.
        if (version > VersionIntegerValueAfter)
            *item.IntegerValue.GetValuePointer() = reader.ReadInt32();
        *item.FirstValue.GetValuePointer() = reader.ReadFloat();
        *item.SecondValue.GetValuePointer() = reader.ReadFloat();
    });
}

bool ReportItem::WriteStream(StreamingContext& context, StreamWriter& writer) const
{
    const std::uint32_t version = context.GetFileVersion();
    return WriteStreamRecord(context, writer, [&] {
        writer.WriteInt32(Sections.Get());
        writer.WriteString(FirstText.Get());
        writer.WriteString(SecondText.Get());
        if (version > VersionAuxiliaryTextAfter)
            writer.WriteString(AuxiliaryText.Get());
        // An older target version drops the integer without failing, so a value of 7 saved as
        // version 240000014 reads back as 1.
        if (version > VersionIntegerValueAfter)
            writer.WriteInt32(IntegerValue.Get());
        writer.WriteFloat(FirstValue.Get());
        writer.WriteFloat(SecondValue.Get());
    });
}

void ProjectVisitor::VisitReportItem(ReportItem* item)
{
    VisitObject(item);
}

} // namespace Model::Base
