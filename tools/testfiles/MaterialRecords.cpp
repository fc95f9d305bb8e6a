/*
 * Builds the stored bytes of texture generators and materials by appending fields in file order,
 * and materials also as a keyed tree element. Stream fields carry no names, so a reader relies on
 * write order and the version gates alone. The tree leaves out optional keys instead, and holds
 * neither the texture generator identifier nor the last two of the eight values.
 */
#include "testfiles/MaterialRecords.h"

namespace TestFiles
{

Bytes TextureGeneratorStream(const TextureGeneratorRecord& r)
{
    ByteWriter out;
    WriteProjectItemHead(out, r.identifier, r.customProperties);
    out.I32(r.columns).I32(r.rows);
    out.Raw(PatchStream(r.startChannel, r.universe));
    out.I32(r.patchMode);
    return out.Data();
}

Bytes MaterialStream(const MaterialRecord& r, std::uint32_t version)
{
    ByteWriter out;
    WriteProjectItemHead(out, r.identifier, r.customProperties);
    // The comparison is strict: at 220000020 the name still follows the head directly, at
    // 220000021 the identifier and three revisions come between.
    if (version > 220000020)
    {
        out.Guid(r.libraryIdentifier);
        out.U32(r.libraryRevision).U32(r.schemeRevision).U32(r.recognizedAtSave);
    }
    out.CountedString(r.name);
    out.Raw(MaterialColorStream(r.colour, version));
    // Written even without an image, since a reader needs the 0 to know that no image bytes
    // follow.
    out.U8(r.image ? 1 : 0);
    if (r.image)
        out.Raw(StoredImageStream(*r.image));
    if (version > 230000013)
        out.Guid(r.textureGenerator);
    out.CountedString(r.videoStream);
    for (float value : r.values)
        out.F32(value);
    return out.Data();
}

TreeNode MaterialTree(const MaterialRecord& r)
{
    TreeNode element("Material");
    AddProjectItemKeys(element, r.identifier, r.customProperties);
    element.Guid("LibraryIdentifier", r.libraryIdentifier);
    element.Dword("LibraryRevision", r.libraryRevision);
    element.Dword("LibrarySchemeRevision", r.schemeRevision);
    element.Dword("LibrarySchemeRevisionRecognizedAtSave", r.recognizedAtSave);
    if (r.selfIlluminated)
        element.Dword("SelfIlluminated", *r.selfIlluminated);
    if (r.name)
        element.String("Name", *r.name);
    // Only the packed bytes of the colour reach the tree, by default 200, 200, 200, 255.
    element.Color("BaseColor", r.colour.packed[0], r.colour.packed[1], r.colour.packed[2], r.colour.packed[3]);
    if (r.image)
        element.Adopt(StoredImageTree("Image", *r.image));
    if (r.videoStream)
        element.String("VideoStream", *r.videoStream);
    element.Float("Width", r.values[0]);
    element.Float("Height", r.values[1]);
    if (r.shadingKeys)
    {
        element.Float("Smoothness", r.values[2]);
        element.Float("Metallic", r.values[3]);
    }
    if (r.luminanceKey)
        element.Float("Luminance", r.values[4]);
    element.Float("Transparency", r.values[5]);
    return element;
}

} // namespace TestFiles
