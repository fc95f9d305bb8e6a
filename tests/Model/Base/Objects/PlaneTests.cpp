// Focus planes and reflection planes: their defaults and mesh, meshes shared by size and class, what a change
// rebuilds, the stream records and the versions that store them.

#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Model/Base/Objects/FocusPlane.h"
#include "Model/Base/Geometry/PlaneBody.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Files/ProjectDeserializationContext.h"
#include "Model/Base/Objects/ReflectionPlane.h"
#include "Model/Base/FixtureTesting.h"
#include "Support/EveryCut.h"
#include "testfiles/PlacedObjectRecords.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace
{

using namespace Model::Base;
using Core::IO::MemoryStreamReader;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

// Gives a bare pointer that the tests compare for identity: equal pointers mean two bodies share
// one mesh. A body with no model handle gives null, so a test that reads the mesh must check for
// null first.
const BodyModel* ModelOf(const Body* body)
{
    const auto& handle = body->BodyModel.Get();
    return handle ? handle->GetModel().Get() : nullptr;
}

// The two classes side by side, so every test runs on both.
struct PlaneClass
{
    const char* name;
    Object* (*make)(Document*);
    // The accessors take a plain Object and static_cast it to the row's own class, so a row may
    // only be given objects made by its own make function.
    Body* (*body)(Object*);
    DocumentProperty<float>& (*width)(Object*);
    DocumentProperty<float>& (*depth)(Object*);
    std::int32_t typeId;
    Object::Kind kind;
    // Goes into GetPlaneBodyKey with the width and depth. The seeds of the two classes differ, so
    // equal sizes need not lead to equal keys.
    std::uint32_t seed;
    // The last file version that leaves the class out; the version one higher must already write
    // it.
    std::uint32_t lastUnsupported;
    // Builds the expected stream bytes from plain values, independently of WriteStream.
    TestFiles::Bytes (*record)(const TestFiles::PlaneRecord&);
};

// The order matters: tests below use index 0 for the focus plane and 1 for the reflection plane,
// and one of their cases casts to FocusPlane on the strength of it.
const PlaneClass Classes[] = {
    {"focus plane", [](Document* d) -> Object* { return FocusPlane::Create(d); },
     [](Object* o) { return static_cast<FocusPlane*>(o)->Body.Get(); },
     [](Object* o) -> DocumentProperty<float>& { return static_cast<FocusPlane*>(o)->Width; },
     [](Object* o) -> DocumentProperty<float>& { return static_cast<FocusPlane*>(o)->Depth; }, 0x4C0000,
     Object::Kind::FocusPlane, 0x048042B1u, 2020000008, TestFiles::FocusPlaneStream},
    {"reflection plane", [](Document* d) -> Object* { return ReflectionPlane::Create(d); },
     [](Object* o) { return static_cast<ReflectionPlane*>(o)->Body.Get(); },
     [](Object* o) -> DocumentProperty<float>& { return static_cast<ReflectionPlane*>(o)->Width; },
     [](Object* o) -> DocumentProperty<float>& { return static_cast<ReflectionPlane*>(o)->Depth; }, 0x4F0000,
     Object::Kind::ReflectionPlane, 0xD1ACE8DBu, 2020000012, TestFiles::ReflectionPlaneStream},
};

TEST(PlaneTest, ANewPlaneIsTwelveByEightInTheFloorFacingDown)
{
    for (const PlaneClass& c : Classes)
    {
        auto project = Project::Create(nullptr);
        std::unique_ptr<Object> plane(c.make(project.get()));
        EXPECT_EQ(plane->GetTypeId(), c.typeId) << c.name;
        EXPECT_EQ(plane->GetKind(), c.kind) << c.name;
        EXPECT_EQ(c.width(plane.get()).Get(), 12.0f);
        EXPECT_EQ(c.depth(plane.get()).Get(), 8.0f);
        const BodyModel* model = ModelOf(c.body(plane.get()));
        ASSERT_NE(model, nullptr) << c.name;
        // Two triangles with three corners each, none shared. This is an ASSERT because the loop
        // below reads indexes 0 to 5.
        ASSERT_EQ(model->GetPositions().Count(), 6u) << c.name;
        for (std::uint32_t i = 0; i < 6; ++i)
        {
            EXPECT_EQ(model->GetPositions()[i].y, 0.0f);
            EXPECT_NEAR(model->GetNormals()[i].y, -1.0f, 1e-6f) << c.name << " corner " << i;
        }
        // Four outline edges are shown, the shared diagonal is not.
        std::uint32_t shown = 0;
        for (std::uint32_t i = 0; i < model->GetEdgeFlags().Count(); ++i)
            shown += model->GetEdgeFlags()[i] ? 1 : 0;
        EXPECT_EQ(shown, 4u) << c.name;
        // The plane is centred on its origin, so width 12 reaches from -6 to 6 in x and depth 8
        // from -4 to 4 in z. It has no thickness: moved up by 2, both its lowest and highest y are
        // 2.
        const Extent extent = plane->GetExtent(3, Matrix4f::Translation(0, 2, 0), 0, 0, nullptr, nullptr);
        ASSERT_TRUE(extent.Valid);
        EXPECT_NEAR(extent.Min.x, -6.0f, 1e-6f);
        EXPECT_NEAR(extent.Max.z, 4.0f, 1e-6f);
        EXPECT_NEAR(extent.Min.y, 2.0f, 1e-6f);
        EXPECT_NEAR(extent.Max.y, 2.0f, 1e-6f);
    }
    // Grid spacing has no accessor in the class table, so it is checked on a focus plane directly.
    // This one is constructed without a document, and the defaults must hold there too.
    FocusPlane plane(nullptr);
    EXPECT_EQ(plane.GridSpacingX.Get(), 1.0f);
    EXPECT_EQ(plane.GridSpacingZ.Get(), 1.0f);
}

// In each class the first two planes keep the default 12 by 8 and the third is resized, which
// gives one pair that must share a mesh and one that must not.
TEST(PlaneTest, PlanesOfOneClassAndSizeShareAMesh)
{
    auto project = Project::Create(nullptr);
    Object* planes[2][3];
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 3; ++i)
        {
            planes[k][i] = Classes[k].make(project.get());
            project->Objects.AddWithoutUndo(planes[k][i]);
        }
    // The focus plane becomes 12 by 9 and the reflection plane 13 by 8, so a change of either
    // dimension alone is seen to part a plane from the shared mesh.
    Classes[0].depth(planes[0][2]).Set(9.0f, false);
    Classes[1].width(planes[1][2]).Set(13.0f, false);
    for (int k = 0; k < 2; ++k)
    {
        const PlaneClass& c = Classes[k];
        EXPECT_EQ(ModelOf(c.body(planes[k][0])), ModelOf(c.body(planes[k][1]))) << c.name;
        EXPECT_NE(ModelOf(c.body(planes[k][0])), ModelOf(c.body(planes[k][2]))) << c.name;
        // The hash must follow the current size, not the size at creation.
        EXPECT_EQ(c.body(planes[k][2])->BodyModel.Get()->GetHash(),
                  GetPlaneBodyKey(c.seed, c.width(planes[k][2]).Get(), c.depth(planes[k][2]).Get()));
    }
    // The classes keep their own meshes, even at one size.
    EXPECT_NE(ModelOf(Classes[0].body(planes[0][0])), ModelOf(Classes[1].body(planes[1][0])));
    // Width and depth are not interchangeable in the key. A key that mixed them symmetrically, by
    // their product for instance, would give 12 by 8 and 8 by 12 the same mesh.
    EXPECT_NE(GetPlaneBodyKey(0x048042B1u, 12, 8), GetPlaneBodyKey(0x048042B1u, 8, 12));
}

TEST(PlaneTest, AGridSpacingChangeKeepsTheMeshAndAWidthChangeBuildsOne)
{
    auto project = Project::Create(nullptr);
    FocusPlane* plane = FocusPlane::Create(project.get());
    project->Objects.AddWithoutUndo(plane);
    const BodyModel* before = ModelOf(plane->Body.Get());
    plane->GridSpacingX.Set(0.5f, true);
    EXPECT_EQ(ModelOf(plane->Body.Get()), before);
    plane->Width.Set(20.0f, true);
    EXPECT_NE(ModelOf(plane->Body.Get()), before);
    const Extent extent = plane->GetExtent(3, Matrix4f::Identity, 0, 0, nullptr, nullptr);
    // Half of the new width of 20.
    EXPECT_NEAR(extent.Max.x, 10.0f, 1e-6f);
    // Undo has to restore the width and the geometry that depends on it: the extent returns from
    // 10 to 6.
    project->GetUndo().Undo();
    EXPECT_EQ(plane->Width.Get(), 12.0f);
    EXPECT_NEAR(plane->GetExtent(3, Matrix4f::Identity, 0, 0, nullptr, nullptr).Max.x, 6.0f, 1e-6f);
}

TEST(PlaneTest, OnlyTheSizeAndGridMoveTheDrawnPlane)
{
    struct Case
    {
        const char* name;
        // Index into Classes; it must match the class that the change function casts to.
        std::size_t planeClass;
        std::function<void(Object*)> change;
        // The exact number of GeometryChanged codes the change may raise. It is separate from
        // newMesh because a grid change raises one yet keeps the mesh.
        int geometryChanges;
        bool newMesh;
    } cases[] = {
        {"focus width", 0, [](Object* o) { Classes[0].width(o).Set(13.0f, true); }, 1, true},
        {"focus depth", 0, [](Object* o) { Classes[0].depth(o).Set(9.0f, true); }, 1, true},
        {"focus grid", 0, [](Object* o) { static_cast<FocusPlane*>(o)->GridSpacingZ.Set(2.0f, true); }, 1, false},
        {"focus note", 0, [](Object* o) { o->Note.Set(Core::Types::String(u"n"), true); }, 0, false},
        {"reflection width", 1, [](Object* o) { Classes[1].width(o).Set(13.0f, true); }, 1, true},
        {"reflection depth", 1, [](Object* o) { Classes[1].depth(o).Set(9.0f, true); }, 1, true},
        {"reflection note", 1, [](Object* o) { o->Note.Set(Core::Types::String(u"n"), true); }, 0, false},
        {"reflection unit", 1, [](Object* o) { o->Unit.Set(Core::Types::String(u"u"), true); }, 0, false},
    };
    for (const Case& c : cases)
    {
        const PlaneClass& k = Classes[c.planeClass];
        auto project = Project::Create(nullptr);
        Object* plane = k.make(project.get());
        project->Objects.AddWithoutUndo(plane);
        const BodyModel* before = ModelOf(k.body(plane));
        // Created after the plane joins the project and just before the change, so that only codes
        // raised by the change are counted.
        FixtureTesting::CodeRecorder recorder(*plane);
        c.change(plane);
        EXPECT_EQ(recorder.TakeCount(Object::GeometryChanged), c.geometryChanges) << c.name;
        // Checks both directions: where newMesh is false, the pointer must be the very same.
        EXPECT_EQ(ModelOf(k.body(plane)) != before, c.newMesh) << c.name;
    }
}

// For a version that does not hold the object the result is empty, but WriteStream must still
// return true: leaving an object out is not a failure.
std::vector<std::uint8_t> Written(const Object& object, std::uint32_t version)
{
    Core::Types::Collections::ValBuffer<std::uint8_t> out;
    Core::IO::MemoryStreamWriter writer(&out);
    Core::IO::StreamingContext context(version);
    EXPECT_TRUE(object.WriteStream(context, writer));
    return std::vector<std::uint8_t>(out.Data(), out.Data() + out.Count());
}

TEST(PlaneTest, RecordsAreWrittenAfterTheirIntroductionAndReadBack)
{
    for (const PlaneClass& c : Classes)
    {
        auto project = Project::Create(nullptr);
        TestFiles::PlaneRecord r;
        // The sizes and spacings all differ from the defaults of 12, 8 and 1 and from each other,
        // so a skipped or swapped field shows up.
        r.object.transformation = TestFiles::TranslationMatrix(1, 2, 3);
        r.width = 5.0f;
        r.depth = 7.0f;
        r.gridSpacingX = 0.25f;
        r.gridSpacingZ = 2.0f;
        const TestFiles::Bytes bytes = c.record(r);
        ProjectDeserializationContext context;
        // Later than the introduction of both classes, so one version serves for reading either
        // record.
        context.SetFileVersion(2020000021);
        MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        std::unique_ptr<Selectable> read(Selectable::ReadStream(context, reader, project.get()));
        ASSERT_NE(read, nullptr) << c.name;
        // The reader must stop exactly at the end of the record, or whatever follows in a stream
        // would be read from the wrong place.
        EXPECT_EQ(reader.GetRemaining(), 0u);
        auto* plane = dynamic_cast<Object*>(read.get());
        EXPECT_EQ(c.width(plane).Get(), 5.0f);
        EXPECT_EQ(c.depth(plane).Get(), 7.0f);
        // The mesh has to be built for the 5 by 7 that was read, not left at the default size.
        EXPECT_EQ(c.body(plane)->BodyModel.Get()->GetHash(), GetPlaneBodyKey(c.seed, 5.0f, 7.0f)) << c.name;
        // The cast gives null for a reflection plane, which skips the spacing checks.
        if (auto* focus = dynamic_cast<FocusPlane*>(plane))
        {
            EXPECT_EQ(focus->GridSpacingX.Get(), 0.25f);
            EXPECT_EQ(focus->GridSpacingZ.Get(), 2.0f);
        }
        // Left out up to the version before the class; written as the record from the next on.
        Core::IO::StreamingContext old(c.lastUnsupported);
        EXPECT_FALSE(plane->IsSupportedByVersion(old)) << c.name;
        EXPECT_TRUE(Written(*plane, c.lastUnsupported).empty()) << c.name;
        Core::IO::StreamingContext next(c.lastUnsupported + 1);
        EXPECT_TRUE(plane->IsSupportedByVersion(next)) << c.name;
        // The bytes were read as version 2020000021 and are written here as the first version with
        // the class, 2020000009 for the focus plane, so the record must be identical in both.
        EXPECT_EQ(Written(*plane, c.lastUnsupported + 1), bytes) << c.name;

        // A clone has the same size and its own identifier.
        std::unique_ptr<Selectable> copy(plane->Clone(project.get()));
        auto* cloned = dynamic_cast<Object*>(copy.get());
        ASSERT_NE(cloned, nullptr);
        EXPECT_EQ(c.width(cloned).Get(), 5.0f);
        EXPECT_NE(cloned->GetIdentifier(), plane->GetIdentifier());
        // Same class and size, so the clone shares the mesh although it is a separate object.
        EXPECT_EQ(ModelOf(c.body(cloned)), ModelOf(c.body(plane))) << c.name;

        // The callback reads through the same ReadStream call as above, using the context and
        // reader it is handed, so shortened records take the same path as the whole one.
        TestSupport::ExpectEveryCutFails<ProjectDeserializationContext>(
            bytes, 2020000021, [&](ProjectDeserializationContext& cut, Core::IO::MemoryStreamReader& part) {
                return Selectable::ReadStream(cut, part, project.get());
            });
    }
}

} // namespace
