#pragma once

// A small venue built in code for the frame tests: a floor, a back wall, a box, a truss and a fixture with one
// body part, each on a layer of its own screen colour, and a simulator view with its camera. Units are metres, y
// points up, the audience looks along -z at the back wall.
//
//   floor   10 x 0.1 x 8, top at y = 0                 grey     (128, 128, 128)
//   wall    10 x 4 x 0.2, front face at z = -3.9       blue     (40, 80, 220)
//   box     1 x 1 x 1, centred at (-2, 0.5, 0)         red      (220, 40, 40)
//   truss   a 3 m triangular section from (-1.5, 3.5, -2) yellow (230, 200, 30)
//   fixture a 0.4 x 0.6 x 0.4 housing at (2, 0.3, 0)   green    (40, 200, 60)

#include "Core/EmbeddedFiles.h"
#include "Model/Base/Geometry/Body.h"
#include "Model/Base/Geometry/BodyModelBuilder.h"
#include "Model/Base/Geometry/BodyModelStore.h"
#include "Model/Base/Geometry/BodyPartSource.h"
#include "Model/Base/Objects/Camera.h"
#include "Model/Base/Settings/Layer.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Geometry/LightingFixtureBody.h"
#include "Model/Base/Fixtures/LightingFixturePart.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Project/SimulatorView.h"
#include "Model/Base/Objects/Truss.h"

#include "Model/Base/ObjectTesting.h"

#include <memory>
#include <vector>

namespace TestVenue
{

using namespace Model::Base;
using Core::Types::Color;
using Core::Types::Ref;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

// A stored box model of the size, centred on the origin; the hash keys the renderer's shared geometry.
inline Ref<StoredBodyModel> BoxBody(const Vector3f& size, std::int32_t hash)
{
    BodyModelBuilder builder(nullptr);
    builder.AddBox(size);
    return Ref<StoredBodyModel>(new StoredBodyModel(nullptr, hash, builder.Build()));
}

// A set piece of one part: its body, drawn in the part's colour and values (or as an LED panel's screen).
class Scenery : public ObjectTesting::TestObject, public BodyPartSource
{
public:
    explicit Scenery(Document* document) : TestObject(document, Kind::Wizard)
    {
        Shape.Set(new Body(document), false);
        AffectsLight.Set(true, false);
    }
    std::uint32_t GetBodyPartCount() const override { return 1; }
    bool GetBodyPart(std::uint32_t index, Part& out) const override
    {
        if (index != 0)
            return false;
        out = part;
        out.body = Shape.Get();
        return true;
    }
    bool GetPanelScreen(PanelScreen& out) const override
    {
        if (part.kind != PanelScreenKind)
            return false;
        out = panel;
        return true;
    }

    DocumentNodeProperty<Body> Shape{this, Type + 2};
    Part part;
    PanelScreen panel;
};

inline Layer* AddLayer(Project& project, Color screen)
{
    auto* layer = new Layer(&project);
    *layer->ScreenColor.GetValuePointer() = screen;
    project.Layers.AddWithoutUndo(layer);
    return layer;
}

struct Venue
{
    static constexpr Color FloorColor{128, 128, 128};
    static constexpr Color WallColor{40, 80, 220};
    static constexpr Color BoxColor{220, 40, 40};
    static constexpr Color TrussColor{230, 200, 30};
    static constexpr Color FixtureColor{40, 200, 60};

    // The project is registered with the real-time manager when one is given (it must outlive the venue).
    explicit Venue(Model::RealTime::Manager* realTime = nullptr)
    {
        Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable());
        project = Project::Create(nullptr, realTime);
        floor = AddScenery(Vector3f(10, 0.1f, 8), Vector3f(0, -0.05f, 0), FloorColor, 101);
        wall = AddScenery(Vector3f(10, 4, 0.2f), Vector3f(0, 2, -4), WallColor, 102);
        box = AddScenery(Vector3f(1, 1, 1), Vector3f(-2, 0.5f, 0), BoxColor, 103);

        truss = Truss::Create(project.get());
        *truss->Transformation.GetValuePointer() = Matrix4f::Translation(-1.5f, 3.5f, -2);
        *truss->Type.GetValuePointer() = Truss::TypeTriangularSection;
        *truss->SectionLength.GetValuePointer() = 3.0f;
        truss->Layer.Set(AddLayer(*project, TrussColor), false);
        project->Objects.AddWithoutUndo(truss);
        truss->BuildGeometry();

        fixture = LightingFixture::Create(project.get(), 0);
        *fixture->Transformation.GetValuePointer() = Matrix4f::Translation(2, 0.3f, 0);
        fixture->Layer.Set(AddLayer(*project, FixtureColor), false);
        LightingFixtureBody::Values values;
        auto* housing = new LightingFixtureBody(project.get(), false, Vector3f(), 0, values);
        *housing->BodyModel.GetValuePointer() = BoxBody(Vector3f(0.4f, 0.6f, 0.4f), 104);
        fixture->Parts.AddWithoutUndo(new LightingFixturePart(project.get(), housing, LightingFixturePart::Joint()));
        project->Objects.AddWithoutUndo(fixture);

        view = SimulatorView::CreateSimulatorView(project.get(), 1, Vector3f(0, 1.5f, 10), Vector3f(0, 1.5f, 0));
        project->SimulatorViews.AddWithoutUndo(view);
    }

    Scenery* AddScenery(const Vector3f& size, const Vector3f& at, Color colour, std::int32_t hash)
    {
        auto* piece = new Scenery(project.get());
        *piece->Shape.Get()->BodyModel.GetValuePointer() = BoxBody(size, hash);
        *piece->Transformation.GetValuePointer() = Matrix4f::Translation(at.x, at.y, at.z);
        piece->Layer.Set(AddLayer(*project, colour), false);
        project->Objects.AddWithoutUndo(piece);
        return piece;
    }

    std::unique_ptr<Project> project;
    Scenery* floor = nullptr;
    Scenery* wall = nullptr;
    Scenery* box = nullptr;
    Truss* truss = nullptr;
    LightingFixture* fixture = nullptr;
    SimulatorView* view = nullptr;
};

} // namespace TestVenue
