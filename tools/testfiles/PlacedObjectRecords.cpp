/*
 * Builds the stream records of small placed objects. All share one frame: a 0, the object kind,
 * the common object part, then the fields of the kind, some of them only from certain versions on.
 */
#include "testfiles/PlacedObjectRecords.h"

#include "testfiles/ProjectRecords.h"

namespace TestFiles
{

Bytes SmokeStream(const SmokeRecord& r, std::uint32_t v)
{
    ByteWriter out;
    out.I32(0).I32(8);
    WriteObjectPart(out, r.object);
    out.U8(r.autoSize).F32(r.width).F32(r.height).F32(r.depth).F32(r.density).F32(r.variation);
    if (v >= 230000022)
        out.F32(r.edgeSoftness);
    out.Raw(PatchStream(r.patchChannel, r.patchUniverse));
    return out.Data();
}

Bytes FocusPlaneStream(const PlaneRecord& r)
{
    ByteWriter out;
    out.I32(0).I32(10);
    WriteObjectPart(out, r.object);
    out.F32(r.width).F32(r.depth).F32(r.gridSpacingX).F32(r.gridSpacingZ);
    return out.Data();
}

Bytes ReflectionPlaneStream(const PlaneRecord& r)
{
    ByteWriter out;
    out.I32(0).I32(12);
    WriteObjectPart(out, r.object);
    out.F32(r.width).F32(r.depth);
    return out.Data();
}

Bytes SnapperStream(const SnapperRecord& r, std::uint32_t v)
{
    ByteWriter out;
    out.I32(0).I32(11);
    WriteObjectPart(out, r.object);
    out.I32(r.type);
    if (v > 2020000011)
        out.CountedString(r.match);
    return out.Data();
}

Bytes ReportItemStream(const ReportItemRecord& r, std::uint32_t v)
{
    ByteWriter out;
    out.I32(0).I32(9);
    WriteObjectPart(out, r.object);
    out.I32(r.sections).CountedString(r.firstText).CountedString(r.secondText);
    // Versions compare as plain numbers, so 240000020 lies below 2019000015: such a file has the
    // integer but not this text, although the text comes first in the record.
    if (v > 2019000015)
        out.CountedString(r.auxiliaryText);
    if (v > 240000014)
        out.I32(r.integerValue);
    out.F32(r.firstValue).F32(r.secondValue);
    return out.Data();
}

} // namespace TestFiles
