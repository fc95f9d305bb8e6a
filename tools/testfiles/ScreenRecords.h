#pragma once

// Records of the screen set pieces (the flat screen and the LED panel) and of the actor in their stored forms,
// written from the file formats for tests and the demo. Each starts with the common head of a set piece (its
// `head` record: kind, class name, object part and label; its values and materials are not used).

#include "testfiles/WizardRecords.h"

#include <array>
#include <optional>
#include <string>

namespace TestFiles
{

struct FlatScreenRecord
{
    SetPieceRecord head;
    float thickness = 0.04f;
    std::int32_t aspectRatio = 0;
    float displaySize = 0.4826f;
    float borderWidth = 0.03f;
    Rgba formerFrameColour{100, 100, 100, 255}; // stream only, skipped by readers
    float weight = 3.0f;                        // stream only, after 230000002
    SetPieceMaterialRecord display;             // "DisplayImage" in the tree (left out without a material)
};

struct PanelRecord
{
    SetPieceRecord head;
    std::uint8_t editable = 0; // stream after 220000001
    std::string libraryIdentifier = NilGuid;
    std::int32_t libraryRevision = 0;
    std::int32_t librarySchemeRevision = 0;
    std::int32_t librarySchemeRevisionRecognizedAtSave = 1;
    std::optional<std::string> make;
    std::optional<std::string> name;
    // In the stream's order: Width, FrameWidth, RibWidth, Height, FrameHeight, RibHeight, Depth, PixelPitch,
    // PixelWidth, PixelHeight, PixelStripGapWidth, PixelStripGapHeight, Luminance, Intensity, Weight, Rating; the
    // frame, rib and gap values only after 220000001.
    std::array<float, 16> values{0.4f,   0.0f,    0.0f, 0.4f, 0.0f,    0.0f, 0.08f, 0.0111f,
                                 0.005f, 0.0025f, 0.0f, 0.0f, 5000.0f, 1.0f, 10.0f, 400.0f};
    SetPieceMaterialRecord face; // "Material" in the tree (left out without a material)
};

struct ActorRecord
{
    SetPieceRecord head;
    float height = 1.75f;
    std::int32_t hairStyle = 1;
    std::uint8_t moustache = 0;
    std::uint8_t beard = 0;
    std::int32_t armsPose = 4;
    std::int32_t legsPose = 3;
    std::int32_t shoeType = 0;
    // Hair, skin, shirt, pants, shoes: colours in the tree ("HairColor", "SkinColor", "ShirtColor", "PantsColor",
    // "ShoeColor"; a missing one leaves its key out) and as words in streams before 240000018, materials from then on.
    std::array<std::optional<Rgba>, 5> colours{Rgba{200, 200, 200, 255}, Rgba{200, 200, 200, 255},
                                               Rgba{200, 200, 200, 255}, Rgba{200, 200, 200, 255},
                                               Rgba{200, 200, 200, 255}};
    std::array<SetPieceMaterialRecord, 5> materials;
};

// The records with their default values: no materials, grey colours.
FlatScreenRecord FlatScreenSetPiece();
PanelRecord PanelSetPiece();
ActorRecord ActorSetPiece();

Bytes FlatScreenStream(const FlatScreenRecord& record, std::uint32_t version);
TreeNode FlatScreenTree(const FlatScreenRecord& record);
Bytes PanelStream(const PanelRecord& record, std::uint32_t version);
// The panel's element as a reader takes it (the program itself writes none).
TreeNode PanelTree(const PanelRecord& record);
Bytes ActorStream(const ActorRecord& record, std::uint32_t version);
TreeNode ActorTree(const ActorRecord& record);

} // namespace TestFiles
