/*
 * Gives a snap point its match key, its extent and its place in project streams. The type and the
 * match text decide the results: the type adds direction marks to the extent, and the text is
 * hashed into the key. Two version limits govern the stream, one for the whole record and a later
 * one for the text, and reading and writing have to apply the latter alike.
 */
#include "Model/Base/Objects/Snapper.h"

#include "Core/IO/StreamReader.h"
#include "Core/IO/StreamWriter.h"
#include "Core/SuperFastHash.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Plots/PlotStyle.h"

#include <memory>

namespace Model::Base
{

using Core::IO::StreamingContext;
using Core::IO::StreamReader;
using Core::IO::StreamWriter;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

Snapper::Snapper(Document* document) : Object(Kind::Snapper, false, document, TypeId) {}

std::uint32_t Snapper::GetMatchKey() const
{
    const Core::Types::String& text = Match.Get();
    // Null and empty texts share one fixed key, so snappers without a text match each other.
    if (!text.IsNotNull() || text.IsEmpty())
        return EmptyMatchKey;
    std::uint32_t state = MatchKeySeed;
    Core::SuperFastHash(state, text);
    return state;
}

Selectable* Snapper::Clone(Document* target) const
{
    auto copy = std::make_unique<Snapper>(target);
    copy->CopyObjectProperties(*this);
    copy->snapperType = snapperType;
    copy->Match.Set(Match.Get(), false);
    return copy.release();
}

bool Snapper::IsSupportedByVersion(const StreamingContext& context) const
{
    // The limit itself is excluded: a stream of exactly that version holds no snappers.
    return context.GetFileVersion() > VersionSupportedAfter;
}

bool Snapper::Accept(ProjectVisitor& visitor)
{
    if (!visitor.PassesFilter(this))
        return false;
    visitor.VisitSnapper(this);
    return true;
}

Extent Snapper::GetExtent(std::int32_t, const Matrix4f& matrix, std::int32_t, std::uint32_t options,
                          const Model::Plots::PlotStyle* plotStyle, const TextMetrics*) const
{
    const Matrix4f placement = matrix * Transformation.Get();
    Extent extent;
    if (options == 0)
    {
        // Half the edge, as the marker is centred on the snap point: 0.043 without a plot style.
        const float h = (plotStyle ? plotStyle->MeasureTextSize.Get() : DefaultMarkerSize) / 2;
        extent.Include(Matrix4f::TransformPoint(placement, Vector3f(-h, -h, -h)));
        extent.Include(Matrix4f::TransformPoint(placement, Vector3f(h, h, h)));
        if (IsDirectional())
        {
            extent.Include(Matrix4f::TransformPoint(placement, Vector3f(-DirectionMarkBack, 0, 0)));
            extent.Include(Matrix4f::TransformPoint(placement, Vector3f(0, DirectionMarkUp, 0)));
        }
    }
    else if (options == 1)
    {
        // A single point, so the marker's size does not widen an extent taken with this option.
        extent.Include(Matrix4f::TransformPoint(placement, Vector3f()));
    }
    return extent;
}

Snapper* Snapper::ReadStream(StreamingContext& context, StreamReader& reader, Document* document)
{
    return ReadStreamRecord(std::make_unique<Snapper>(document), context, reader, [&](Snapper& snapper) {
        snapper.snapperType = reader.ReadInt32();
        if (context.GetFileVersion() > VersionMatchAfter)
        {
            const Core::Types::String text = reader.ReadString();
            // A null text is skipped, which leaves the property's default empty string.
            if (text.IsNotNull())
                *snapper.Match.GetValuePointer() = text;
        }
    });
}

bool Snapper::WriteStream(StreamingContext& context, StreamWriter& writer) const
{
    return WriteStreamRecord(context, writer, [&] {
        writer.WriteInt32(snapperType);
        if (context.GetFileVersion() > VersionMatchAfter)
            writer.WriteString(Match.Get());
    });
}

void ProjectVisitor::VisitSnapper(Snapper* snapper)
{
    VisitObject(snapper);
}

} // namespace Model::Base
