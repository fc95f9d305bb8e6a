/*
 * Gives the set-piece tests one way to look at a built piece and one table of kinds to loop over.
 * A test makes a piece through a row of Kinds, builds or attaches it, fetches a part's mesh with
 * ModelOf and hands that to the measuring helpers. These accept a null model and then report
 * nothing rather than fail, so a test that needs a mesh must check the pointer itself.
 */
#pragma once

// Helpers of the set-piece tests: a part's mesh, its triangle count and box, and the kinds side by side.

#include "Core/Types/Composite/Extent.h"
#include "Model/Base/Geometry/BodyModel.h"
#include "Model/Base/Document/Document.h"
#include "Model/Base/Library/MediaStreamBroker.h"
#include "Model/Wizards/Arch.h"
#include "Model/Wizards/BlackBox.h"
#include "Model/Wizards/Box.h"
#include "Model/Wizards/Curtain.h"
#include "Model/Wizards/Cylinder.h"
#include "Model/Wizards/CylinderHull.h"
#include "Model/Wizards/Proscenium.h"
#include "Model/Wizards/Speaker.h"
#include "Model/Wizards/SphereHull.h"
#include "Model/Wizards/StageDeck.h"
#include "Model/Wizards/Staircase.h"
#include "Model/Wizards/Triangle.h"
#include "Model/Wizards/Wizard.h"

#include <cmath>
#include <cstdint>

namespace WizardTesting
{

using namespace Model::Wizards;

// Null can mean two things: there is no such part, or the part has not been built yet.
inline const Model::Base::BodyModel* ModelOf(const Wizard& wizard, std::size_t part)
{
    return part < wizard.GetParts().size() ? wizard.GetParts()[part]->GetModel() : nullptr;
}

// Three consecutive positions make one triangle and corners are not shared, so a box of 12
// triangles has 36 positions.
inline std::uint32_t TriangleCount(const Model::Base::BodyModel* model)
{
    return model ? model->GetPositions().Count() / 3 : 0;
}

// The box around the model's corners; invalid for a model without any.
inline Core::Types::Composite::Extent BoundsOf(const Model::Base::BodyModel* model)
{
    Core::Types::Composite::Extent box;
    if (model)
        for (std::uint32_t i = 0; i < model->GetPositions().Count(); ++i)
            box.Include(model->GetPositions()[i]);
    return box;
}

// Whether every position, normal and texture coordinate is a finite number.
inline bool AllFinite(const Model::Base::BodyModel* model)
{
    if (!model)
        return true;
    for (std::uint32_t i = 0; i < model->GetPositions().Count(); ++i)
    {
        // Normals are read with the index of the position, so a model needs at least as many
        // normals as positions. Texture coordinates are walked by their own count.
        const auto& p = model->GetPositions()[i];
        const auto& n = model->GetNormals()[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(n.x) ||
            !std::isfinite(n.y) || !std::isfinite(n.z))
            return false;
    }
    for (std::uint32_t i = 0; i < model->GetTextureCoordinates().Count(); ++i)
        if (!std::isfinite(model->GetTextureCoordinates()[i].x) || !std::isfinite(model->GetTextureCoordinates()[i].y))
            return false;
    return true;
}

// A binding to the media stream of that path.
inline Model::Base::MediaStreamBinding StreamNamed(const char16_t* path)
{
    Model::Base::MediaStreamBinding binding;
    binding.path = Core::Types::String(path);
    return binding;
}

// The kinds of set piece this program reads, each with its type id and kind code.
struct KindRow
{
    const char* name;
    // Returns a newly allocated piece that the caller has to own or hand to a project. The
    // document may be null.
    Wizard* (*make)(Model::Base::Document*);
    std::int32_t typeId;
    std::int32_t wizardKind;
};

// Rows ascend by kind code, and codes 7 and 8 are not in the table. A code cannot be worked out
// from the type id: staircase, stage deck and sphere hull have codes 11, 12 and 13 but type ids
// that run downwards. Names must match Wizard::GetKindName, which a test compares.
inline const KindRow Kinds[] = {
    {"Arch", [](Model::Base::Document* d) -> Wizard* { return new Arch(d); }, 0x200000, 1},
    {"BlackBox", [](Model::Base::Document* d) -> Wizard* { return new BlackBox(d); }, 0x210000, 2},
    {"Box", [](Model::Base::Document* d) -> Wizard* { return new Box(d); }, 0x220000, 3},
    {"Curtain", [](Model::Base::Document* d) -> Wizard* { return new Curtain(d); }, 0x230000, 4},
    {"Cylinder", [](Model::Base::Document* d) -> Wizard* { return new Cylinder(d); }, 0x240000, 5},
    {"CylinderHull", [](Model::Base::Document* d) -> Wizard* { return new CylinderHull(d); }, 0x250000, 6},
    {"Proscenium", [](Model::Base::Document* d) -> Wizard* { return new Proscenium(d); }, 0x280000, 9},
    {"Speaker", [](Model::Base::Document* d) -> Wizard* { return new Speaker(d); }, 0x290000, 10},
    {"Staircase", [](Model::Base::Document* d) -> Wizard* { return new Staircase(d); }, 0x2C0000, 11},
    {"StageDeck", [](Model::Base::Document* d) -> Wizard* { return new StageDeck(d); }, 0x2B0000, 12},
    {"SphereHull", [](Model::Base::Document* d) -> Wizard* { return new SphereHull(d); }, 0x2A0000, 13},
    {"Triangle", [](Model::Base::Document* d) -> Wizard* { return new Triangle(d); }, 0x2D0000, 14},
};

} // namespace WizardTesting
