/*
 * Writes flat screens, panels and actors either as a byte stream that depends on a version number
 * or as a tree element that does not. Each writer first emits the common head through
 * SetPieceStream or SetPieceTree, using a stripped copy of the record, and then appends the fields
 * of its own kind. The stream carries no keys, so the order of the writes is the format itself.
 * The factory functions fill in the head and leave the other fields at their defaults.
 */
#include "testfiles/ScreenRecords.h"

namespace TestFiles
{

namespace
{

SetPieceRecord Head(std::int32_t kind, std::string name)
{
    SetPieceRecord head;
    head.kind = kind;
    head.className = std::move(name);
    head.object.affectsLight = 1;
    return head;
}

// The head alone: a set-piece record without values or materials.
Bytes HeadStream(const SetPieceRecord& head, std::uint32_t v)
{
    // The stripping works on a copy so the caller's record stays as it was. Values or materials
    // left in would not belong to the head, and the fields of the specific kind must follow it
    // directly.
    SetPieceRecord bare = head;
    bare.values.clear();
    bare.materials.clear();
    bare.colourForm = false;
    return SetPieceStream(bare, v);
}

TreeNode HeadTree(const SetPieceRecord& head)
{
    // Drops more than HeadStream does: the keys and the two old optional values go as well, so
    // none of them can reach the element before the caller adds keys of its own.
    SetPieceRecord bare = head;
    bare.keys.clear();
    bare.values.clear();
    bare.materials.clear();
    bare.colourForm = false;
    bare.oldColor.reset();
    bare.oldTransparency.reset();
    return SetPieceTree(bare);
}

// Runs parallel to PanelRecord::values: PanelTree pairs both by index, so entry 7, "PixelPitch",
// names values[7], 0.0111 by default. Reordering one without the other would mislabel the numbers.
const char* const PanelKeys[16] = {
    "Width",     "FrameWidth", "RibWidth",   "Height",      "FrameHeight",        "RibHeight",
    "Depth",     "PixelPitch", "PixelWidth", "PixelHeight", "PixelStripGapWidth", "PixelStripGapHeight",
    "Luminance", "Intensity",  "Weight",     "Rating"};

const char* const ActorColourKeys[5] = {"HairColor", "SkinColor", "ShirtColor", "PantsColor", "ShoeColor"};

} // namespace

FlatScreenRecord FlatScreenSetPiece()
{
    FlatScreenRecord record;
    record.head = Head(8, "FlatScreen");
    return record;
}

PanelRecord PanelSetPiece()
{
    PanelRecord record;
    record.head = Head(7, "Panel");
    return record;
}

ActorRecord ActorSetPiece()
{
    ActorRecord record;
    record.head = Head(0, "Actor");
    return record;
}

Bytes FlatScreenStream(const FlatScreenRecord& r, std::uint32_t v)
{
    ByteWriter out;
    out.Raw(HeadStream(r.head, v));
    out.F32(r.thickness).I32(r.aspectRatio).F32(r.displaySize).F32(r.borderWidth);
    out.U8(r.formerFrameColour[0]).U8(r.formerFrameColour[1]).U8(r.formerFrameColour[2]).U8(r.formerFrameColour[3]);
    // The bound is exclusive: 230000002 has no weight, 230000003 has one. A wrong test would shift
    // the material assignment behind it by four bytes.
    if (v > 230000002)
        out.F32(r.weight);
    WriteMaterialAssignment(out, r.display, v);
    return out.Data();
}

TreeNode FlatScreenTree(const FlatScreenRecord& r)
{
    TreeNode element = HeadTree(r.head);
    element.Float("Thickness", r.thickness).Int("AspectRatio", r.aspectRatio).Float("DisplaySize", r.displaySize);
    AddMaterialAssignment(element, "DisplayImage", r.display);
    element.Float("BorderWidth", r.borderWidth);
    return element;
}

Bytes PanelStream(const PanelRecord& r, std::uint32_t v)
{
    const bool frames = v > 220000001;
    ByteWriter out;
    out.Raw(HeadStream(r.head, v));
    if (frames)
        out.U8(r.editable);
    out.Guid(r.libraryIdentifier);
    out.I32(r.libraryRevision).I32(r.librarySchemeRevision).I32(r.librarySchemeRevisionRecognizedAtSave);
    out.CountedString(r.make).CountedString(r.name);
    for (std::size_t i = 0; i < r.values.size(); ++i)
    {
        // These are the frame, rib and strip gap values. Up to version 220000001 they are skipped,
        // leaving 10 of the 16 floats, or 40 bytes instead of 64.
        const bool gated = i == 1 || i == 2 || i == 4 || i == 5 || i == 10 || i == 11;
        if (frames || !gated)
            out.F32(r.values[i]);
    }
    WriteMaterialAssignment(out, r.face, v);
    return out.Data();
}

TreeNode PanelTree(const PanelRecord& r)
{
    TreeNode element = HeadTree(r.head);
    element.Bool("Editable", r.editable != 0).Guid("LibraryIdentifier", r.libraryIdentifier);
    element.Int("LibraryRevision", r.libraryRevision).Int("LibrarySchemeRevision", r.librarySchemeRevision);
    element.Int("LibrarySchemeRevisionRecognizedAtSave", r.librarySchemeRevisionRecognizedAtSave);
    if (r.make)
        element.String("Make", *r.make);
    if (r.name)
        element.String("Name", *r.name);
    for (std::size_t i = 0; i < r.values.size(); ++i)
        element.Float(PanelKeys[i], r.values[i]);
    AddMaterialAssignment(element, "Material", r.face);
    return element;
}

Bytes ActorStream(const ActorRecord& r, std::uint32_t v)
{
    ByteWriter out;
    out.Raw(HeadStream(r.head, v));
    out.F32(r.height).I32(r.hairStyle).U8(r.moustache).U8(r.beard).I32(r.armsPose).I32(r.legsPose).I32(r.shoeType);
    for (std::size_t i = 0; i < 5; ++i)
    {
        // A version holds either the five materials or the five colours, not both. Here 240000018
        // itself already belongs to the newer form.
        if (v >= 240000018)
            WriteMaterialAssignment(out, r.materials[i], v);
        else
        {
            // The stream cannot leave out a colour without moving the next ones, so a missing
            // colour becomes this grey. ActorTree leaves out its key instead.
            const Rgba c = r.colours[i].value_or(Rgba{200, 200, 200, 255});
            out.U8(c[0]).U8(c[1]).U8(c[2]).U8(c[3]);
        }
    }
    return out.Data();
}

TreeNode ActorTree(const ActorRecord& r)
{
    TreeNode element = HeadTree(r.head);
    element.Float("Height", r.height).Int("HairStyle", r.hairStyle).Bool("Moustache", r.moustache != 0);
    element.Bool("Beard", r.beard != 0).Int("ArmsPose", r.armsPose).Int("LegsPose", r.legsPose);
    element.Int("ShoeType", r.shoeType);
    // Only the colours reach the tree; r.materials has no effect on this form.
    for (std::size_t i = 0; i < 5; ++i)
        if (const std::optional<Rgba>& c = r.colours[i])
            element.Color(ActorColourKeys[i], (*c)[0], (*c)[1], (*c)[2], (*c)[3]);
    return element;
}

} // namespace TestFiles
