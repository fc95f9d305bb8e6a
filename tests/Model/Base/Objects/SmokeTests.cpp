// The haze volume: its defaults and channels, the drawn grid and its bounds, fitting around the rig, DMX levels
// heard directly and under a read lock, its stream record, clones, undo of the auto-size switch, and the volume
// a project read from a block tree gains.

#include "Core/IO/MemoryStreamReader.h"
#include "Core/IO/MemoryStreamWriter.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Model/Base/Document/OperationsMask.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Files/ProjectDeserializationContext.h"
#include "Model/Base/Objects/Smoke.h"
#include "Model/Base/Settings/Universe.h"
#include "Model/Base/ProjectTesting.h"
#include "Support/EveryCut.h"
#include "testfiles/PlacedObjectRecords.h"
#include "testfiles/ProjectFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace
{

using namespace Model::Base;
using Core::IO::MemoryStreamReader;
using Core::Types::Uuid;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

// The stream test gives this text both to the project's universe and to the patch of the record,
// and the two must agree: the smoke that is read finds its universe by this identifier.
constexpr const char* UniverseIdentifier = "11111111-2222-4333-8444-555555555555";

// An object of any kind whose extent is a box of the given size around its placement; it remembers how it was
// asked.
class BoxObject : public Object
{
public:
    // Fitting picks objects by kind, so one class that takes the kind as an argument can stand for
    // a truss, a camera or a snapper in the table below.
    BoxObject(Document* document, Vector3f size, Kind kind = Kind::Static)
        : Object(kind, true, document, 0x7E0000), size(size)
    {
    }
    // The copy takes the size and the kind. Placement, mark and the recorded questions stay
    // behind.
    Selectable* Clone(Document* target) const override { return new BoxObject(target, size, GetKind()); }
    // The matrix is applied after the box's own placement. Two opposite corners give the right
    // extent because the tests only move the box. Under a rotation the other six corners could lie
    // outside the result, so a test that turns a box would need all eight.
    Extent GetExtent(std::int32_t view, const Matrix4f& matrix, std::int32_t mode, std::uint32_t options,
                     const Model::Plots::PlotStyle*, const TextMetrics*) const override
    {
        asked.push_back({view, mode, options});
        const Matrix4f m = matrix * Transformation.Get();
        Extent extent;
        // Asked with options 1, a snapper answers with the point of its placement, so the size of
        // 50 in the fitting table must have no effect on the fitted box.
        if (options == 1 && GetKind() == Kind::Snapper)
        {
            extent.Include(Matrix4f::TransformPoint(m, Vector3f()));
            return extent;
        }
        extent.Include(Matrix4f::TransformPoint(m, size * -0.5f));
        extent.Include(Matrix4f::TransformPoint(m, size * 0.5f));
        return extent;
    }
    struct Question
    {
        std::int32_t view, mode;
        std::uint32_t options;
    };
    // Mutable because GetExtent is const and still has to log each question it gets.
    mutable std::vector<Question> asked;

private:
    Vector3f size;
};

// The mesh stores three positions per triangle and shares none between triangles, hence the
// division by 3. A body without a model counts as zero triangles.
std::size_t TriangleCount(const Smoke& smoke)
{
    const auto& handle = smoke.Body.Get()->BodyModel.Get();
    return handle ? handle->GetModel()->GetPositions().Count() / 3 : 0;
}

// Elements 12 to 14 of the matrix hold the translation, which is the centre of the box and not a
// corner. Sizes get the wider tolerance: they go up to 1000, where neighbouring floats are about
// 0.00006 apart, so the tolerance of the centre would demand exact equality there.
void ExpectBox(const Smoke& smoke, Vector3f centre, Vector3f size, const char* label)
{
    const Matrix4f& m = smoke.Transformation.Get();
    EXPECT_NEAR(m[12], centre.x, 1e-5f) << label;
    EXPECT_NEAR(m[13], centre.y, 1e-5f) << label;
    EXPECT_NEAR(m[14], centre.z, 1e-5f) << label;
    EXPECT_NEAR(smoke.Width.Get(), size.x, 1e-4f) << label;
    EXPECT_NEAR(smoke.Height.Get(), size.y, 1e-4f) << label;
    EXPECT_NEAR(smoke.Depth.Get(), size.z, 1e-4f) << label;
}

// A project with one universe and an attached smoke patched to channel 10 of it.
struct PatchedSmoke
{
    // Each change here passes false or adds without undo, so the undo group count is still zero
    // when a test starts, and the DMX tests rely on that. The raw pointers belong to objects
    // handed to the project. They are good while it lives and must not be deleted here.
    PatchedSmoke()
    {
        project = Project::Create(nullptr);
        universe = new Universe(project.get());
        universe->SetIdentifier(Uuid::Create());
        project->Universes.AddWithoutUndo(universe);
        smoke = Smoke::Create(project.get());
        smoke->Patch.channel.Set(10, false);
        smoke->Patch.universe.Set(universe, false);
        project->Objects.AddWithoutUndo(smoke);
    }
    // The levels land from index 10, where the patch starts. Draining afterwards covers both ways
    // a frame can be taken: applied at once, or queued for the document thread.
    void Send(std::vector<std::uint8_t> levels)
    {
        universe->SetLiveLevels(10, static_cast<std::uint16_t>(levels.size()), levels.data());
        project->GetDeferralQueue()->Drain();
    }
    std::unique_ptr<Project> project;
    Universe* universe = nullptr;
    Smoke* smoke = nullptr;
};

// Reads one object through the general entry point and hands it over if it is a smoke. The first
// pointer lets go only after the cast succeeds, so an object of another class is still freed and a
// smoke is not freed twice. The reader must also end exactly at the last byte.
std::unique_ptr<Smoke> ReadSmoke(ProjectDeserializationContext& context, const TestFiles::Bytes& bytes,
                                 Document* document)
{
    MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    std::unique_ptr<Selectable> read(Selectable::ReadStream(context, reader, document));
    auto* smoke = dynamic_cast<Smoke*>(read.get());
    if (smoke)
        read.release();
    EXPECT_EQ(reader.GetRemaining(), 0u);
    return std::unique_ptr<Smoke>(smoke);
}

// The smoke is never added to the project here, so the test owns it, unlike the tests that attach
// one and leave it to the project.
TEST(SmokeTest, ANewSmokeIsATenMetreBoxOfTwoByTwoCellsPerFace)
{
    auto project = Project::Create(nullptr);
    std::unique_ptr<Smoke> smoke(Smoke::Create(project.get()));
    ExpectBox(*smoke, Vector3f(), Vector3f(10, 10, 10), "new");
    EXPECT_EQ(smoke->Density.Get(), 0.15f);
    EXPECT_EQ(smoke->Variation.Get(), 0.75f);
    EXPECT_EQ(smoke->EdgeSoftness.Get(), 0.5f);
    EXPECT_FALSE(smoke->AutoSize.Get());
    EXPECT_EQ(smoke->Patch.universe.Get(), nullptr);
    EXPECT_EQ(smoke->GetKind(), Object::Kind::Smoke);
    EXPECT_EQ(smoke->GetTypeId(), Project::SmokeTypeId);
    // Six faces of 2 by 2 cells, each cell two triangles: 48 in all.
    EXPECT_EQ(TriangleCount(*smoke), 6u * 2 * 2 * 2);
    // Half of 10 is 5 on each side of the centre, and the matrix moves the box by 1 along x, so x
    // starts at -4 while y and z still end at 5.
    const Extent extent = smoke->GetExtent(3, Matrix4f::Translation(1, 0, 0), 0, 1, nullptr, nullptr);
    ASSERT_TRUE(extent.Valid);
    EXPECT_NEAR(extent.Min.x, -4.0f, 1e-5f);
    EXPECT_NEAR(extent.Max.y, 5.0f, 1e-5f);
    EXPECT_NEAR(extent.Max.z, 5.0f, 1e-5f);

    EXPECT_EQ(smoke->GetMake().ToUtf8String(), "Showdeck");
    EXPECT_EQ(smoke->GetModel().ToUtf8String(), "Smoke");
    EXPECT_EQ(smoke->GetChannelCount(), 4u);
    // The fifth entry asks for index 4, one past the last channel, which must give an empty name.
    const char* names[] = {"Density Coarse", "Density Fine", "Variation Coarse", "Variation Fine", ""};
    for (std::uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(smoke->GetChannelName(i).ToUtf8String(), names[i]) << i;
}

// The expected counts follow one cell per 4 units, rounded down and at least 1: 7.9 gives 1, 8
// gives 2, 12 gives 3. When a count passes 100, all three are divided by ten: 1000 x 15 x 8 starts
// as 250, 3, 2 and ends as 25, 1, 1. Exactly 100 is still allowed, so 400 keeps 100 cells, while
// 404 gives 101 and drops to 10.
TEST(SmokeTest, CellCountsFollowTheSizeAndStayBounded)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float w, h, d;
        std::uint32_t x, y, z;
    } cases[] = {
        {10, 10, 10, 2, 2, 2},     {7.9f, 8, 12, 1, 2, 3},   {0.2f, -5, 0, 1, 1, 1},
        {1000, 15, 8, 25, 1, 1},   {400, 400, 8, 100, 100, 2}, {404, 8, 8, 10, 1, 1},
        // Only sizes from a file reach past this: counts are held to 100, and a size that is no number is one cell.
        {4000, 4000, 4000, 100, 100, 100}, {1e30f, 1e30f, 8, 100, 100, 1}, {inf, 20, 20, 1, 5, 5},
        {nan, nan, -inf, 1, 1, 1},
    };
    for (const Case& c : cases)
    {
        const Smoke::CellCounts n = Smoke::GetCellCounts(c.w, c.h, c.d);
        EXPECT_EQ(n.x, c.x) << c.w << " " << c.h << " " << c.d;
        EXPECT_EQ(n.y, c.y) << c.w << " " << c.h << " " << c.d;
        EXPECT_EQ(n.z, c.z) << c.w << " " << c.h << " " << c.d;
    }
}

// The mesh is built while the record is read, so the limit must hold before anything else could
// correct the size. The bound is the largest mesh the cell limit permits, 6 faces of 100 by 100
// cells with two triangles each, or 120000. A size of 1e30 reaches it, while infinity and NaN fall
// to one cell per side.
TEST(SmokeTest, AHostileBoxFromAFileBuildsABoundedMesh)
{
    auto project = Project::Create(nullptr);
    for (float size : {1e30f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
    {
        TestFiles::SmokeRecord r;
        r.width = r.height = r.depth = size;
        ProjectDeserializationContext context;
        context.SetFileVersion(2020000021);
        std::unique_ptr<Smoke> smoke = ReadSmoke(context, TestFiles::SmokeStream(r, 2020000021), project.get());
        ASSERT_TRUE(smoke) << size;
        EXPECT_LE(TriangleCount(*smoke), 6u * 100 * 100 * 2) << size;
    }
}

// Both smokes start with the same size, so their bodies must point to the very same model object,
// not just to equal ones.
TEST(SmokeTest, SizesShareAStoredMeshAndAChangeBuildsANewOne)
{
    auto project = Project::Create(nullptr);
    Smoke* a = Smoke::Create(project.get());
    Smoke* b = Smoke::Create(project.get());
    project->Objects.AddWithoutUndo(a);
    project->Objects.AddWithoutUndo(b);
    EXPECT_EQ(a->Body.Get()->BodyModel.Get()->GetModel().Get(), b->Body.Get()->BodyModel.Get()->GetModel().Get());
    // The shared mesh must not be altered in place, since the other smoke still draws it. The
    // wider smoke has to move on to a mesh of its own.
    b->Width.Set(1000.0f, false);
    EXPECT_NE(a->Body.Get()->BodyModel.Get()->GetModel().Get(), b->Body.Get()->BodyModel.Get()->GetModel().Get());
    EXPECT_EQ(TriangleCount(*b), 2u * (25 * 1 + 25 * 1 + 1 * 1) * 2); // 25 x 1 x 1 cells after the /10 rule
    // The key must depend on each dimension and on their order: 10 x 11 x 10 and 11 x 10 x 10 have
    // equal volume but need different meshes.
    EXPECT_NE(Smoke::GetBodyKey(10, 10, 10), Smoke::GetBodyKey(10, 10, 11));
    EXPECT_NE(Smoke::GetBodyKey(10, 11, 10), Smoke::GetBodyKey(11, 10, 10));
}

// The fit adds 4 on each side in x and z, 5 below and 10 above. A 2 x 3 x 4 box at the origin
// spans y from -1.5 to 1.5, which becomes -6.5 to 11.5: height 18 around 2.5, with width 10 and
// depth 12. With nothing to enclose, the margins apply to the origin and give 8 x 15 x 8. Each
// side is capped at 1000, so 5008 and 3008 both end there.
TEST(SmokeTest, FittingEnclosesTheObjectsThatCount)
{
    struct Case
    {
        const char* name;
        Object::Kind kind;
        Vector3f size;
        Vector3f position;
        bool marked;
        Vector3f centre, box;
    } cases[] = {
        {"no object", Object::Kind::Static, {}, {}, false, {0, 2.5f, 0}, {8, 15, 8}},
        {"2 x 3 x 4 box", Object::Kind::Static, {2, 3, 4}, {}, false, {0, 2.5f, 0}, {10, 18, 12}},
        {"moved truss", Object::Kind::Truss, {2, 2, 2}, {10, 4, -6}, false, {10, 6.5f, -6}, {10, 17, 10}},
        {"marked box", Object::Kind::Static, {2, 3, 4}, {}, true, {0, 2.5f, 0}, {8, 15, 8}},
        {"camera", Object::Kind::Camera, {50, 50, 50}, {}, false, {0, 2.5f, 0}, {8, 15, 8}},
        {"report item", Object::Kind::ReportItem, {50, 50, 50}, {}, false, {0, 2.5f, 0}, {8, 15, 8}},
        {"focus plane", Object::Kind::FocusPlane, {50, 50, 50}, {}, false, {0, 2.5f, 0}, {8, 15, 8}},
        {"reflection plane", Object::Kind::ReflectionPlane, {50, 50, 50}, {}, false, {0, 2.5f, 0}, {8, 15, 8}},
        {"other smoke", Object::Kind::Smoke, {50, 50, 50}, {}, false, {0, 2.5f, 0}, {8, 15, 8}},
        // A snapper counts as its point.
        {"snapper", Object::Kind::Snapper, {50, 50, 50}, {2, 0, 0}, false, {2, 2.5f, 0}, {8, 15, 8}},
        {"huge box", Object::Kind::Static, {5000, 0.5f, 3000}, {}, false, {0, 2.5f, 0}, {1000, 15.5f, 1000}},
    };
    for (const Case& c : cases)
    {
        auto project = Project::Create(nullptr);
        BoxObject* box = nullptr;
        // A zero size marks the case without an object. Only the smoke itself is then in the
        // project, and it must not count towards its own fit.
        if (c.size.x != 0.0f)
        {
            box = new BoxObject(project.get(), c.size, c.kind);
            box->Transformation.Set(Matrix4f::Translation(c.position), false);
            project->Objects.AddWithoutUndo(box);
            if (c.marked)
                box->Marked.Set(true, false);
        }
        Smoke* smoke = Smoke::Create(project.get());
        project->Objects.AddWithoutUndo(smoke);
        smoke->FitToProject(false);
        ExpectBox(*smoke, c.centre, c.box, c.name);
        EXPECT_EQ(project->GetUndo().GetUndoGroupCount(), 0u) << c.name;
        // Kinds that are left out need not be asked for their extent at all, so an empty log is
        // fine. Where the box was asked, the last question must be the one for the snap point,
        // options 1, or snappers would count with their drawn marker.
        if (box && !box->asked.empty())
        {
            EXPECT_EQ(box->asked.back().view, 3) << c.name;
            EXPECT_EQ(box->asked.back().mode, 0) << c.name;
            EXPECT_EQ(box->asked.back().options, 1u) << c.name;
        }
    }
}

// Follows one undo history from start to end, so the steps depend on each other and cannot be
// reordered.
TEST(SmokeTest, AutoSizeFitsWithUndoAndFollowsTheRigButNotUndoAndRedo)
{
    auto project = Project::Create(nullptr);
    auto* box = new BoxObject(project.get(), Vector3f(2, 3, 4));
    project->Objects.AddWithoutUndo(box);
    Smoke* smoke = Smoke::Create(project.get());
    project->Objects.AddWithoutUndo(smoke);

    // Switching on with undo also fits the box. Both must land in one group, or a single undo
    // would leave a fitted box with the switch off.
    smoke->AutoSize.Set(true, true);
    ExpectBox(*smoke, Vector3f(0, 2.5f, 0), Vector3f(10, 18, 12), "switched on");
    EXPECT_EQ(project->GetUndo().GetUndoGroupCount(), 1u) << "the switch and the fit are one step";
    OperationsMask mask;
    smoke->GetOperationsMask(mask);
    for (int byte : {29, 55, 57, 73})
        EXPECT_TRUE(mask.IsSet(byte)) << byte;

    // The rig moves: the box follows without an undo step of its own.
    box->Transformation.Set(Matrix4f::Translation(0, 0, 10), true);
    // The second group is the move itself. If the fit that follows it were recorded separately,
    // the count would be 3 and the user would have to undo twice.
    ExpectBox(*smoke, Vector3f(0, 2.5f, 10), Vector3f(10, 18, 12), "rig moved");
    EXPECT_EQ(project->GetUndo().GetUndoGroupCount(), 2u);
    project->GetUndo().Undo();
    ExpectBox(*smoke, Vector3f(0, 2.5f, 0), Vector3f(10, 18, 12), "move undone");

    // The second undo takes back the switch together with the size and the placement, so the smoke
    // returns to its first 10 x 10 x 10 at the origin.
    project->GetUndo().Undo();
    EXPECT_FALSE(smoke->AutoSize.Get());
    ExpectBox(*smoke, Vector3f(), Vector3f(10, 10, 10), "switch undone");
    OperationsMask off;
    smoke->GetOperationsMask(off);
    EXPECT_FALSE(off.IsSet(29));

    // The rig grows while the switch is off; redo brings back the recorded fit, not a new one.
    {
        // The far box is added without undo so that the redo step is still there afterwards. With
        // the switch off, the smoke must not react to it.
        Document::ChangeScope change(project.get());
        auto* far = new BoxObject(project.get(), Vector3f(2, 2, 2));
        far->Transformation.Set(Matrix4f::Translation(30, 0, 0), false);
        project->Objects.AddWithoutUndo(far);
    }
    ExpectBox(*smoke, Vector3f(), Vector3f(10, 10, 10), "switch off");
    project->GetUndo().Redo();
    EXPECT_TRUE(smoke->AutoSize.Get());
    // A new fit would take in the far box, whose right side is at x = 31, and give a width of 40
    // around x = 15. A width of 10 around 0 shows that redo restored the recorded values.
    ExpectBox(*smoke, Vector3f(0, 2.5f, 0), Vector3f(10, 18, 12), "switch redone");
}

// Each pair of channels is one 16-bit number, coarse byte first, divided by 65535: 128 and 0 give
// 32768 / 65535 = 0.5000076. The last case uses the smallest steps, so a fine byte that was
// ignored or swapped with the coarse one would show.
TEST(SmokeDmx, LevelsBecomeDensityAndVariationWithoutUndo)
{
    struct Case
    {
        std::vector<std::uint8_t> levels;
        float density, variation;
    } cases[] = {
        {{255, 255, 0, 0}, 1.0f, 0.0f},
        {{128, 0, 64, 0}, 0.5000076f, 0.2500038f},
        {{0, 0, 255, 255}, 0.0f, 1.0f},
        {{0, 1, 0, 2}, 1.0f / 65535.0f, 2.0f / 65535.0f},
    };
    PatchedSmoke rig;
    for (const Case& c : cases)
    {
        rig.Send(c.levels);
        EXPECT_NEAR(rig.smoke->Density.Get(), c.density, 1e-7f) << int(c.levels[0]);
        EXPECT_NEAR(rig.smoke->Variation.Get(), c.variation, 1e-7f) << int(c.levels[0]);
    }
    EXPECT_EQ(rig.project->GetUndo().GetUndoGroupCount(), 0u);

    // The same levels again change nothing: a value edited since stays.
    rig.smoke->Density.Set(0.9f, false);
    // These are the levels of the last case, so the smoke has already heard them. Applying them
    // again would overwrite the 0.9 that was set by hand.
    rig.Send(cases[3].levels);
    EXPECT_EQ(rig.smoke->Density.Get(), 0.9f);
    // A new variation level changes only the variation.
    rig.Send({0, 1, 0, 3});
    EXPECT_EQ(rig.smoke->Density.Get(), 0.9f);
    EXPECT_NEAR(rig.smoke->Variation.Get(), 3.0f / 65535.0f, 1e-9f);
}

// From index 510 the density takes the last two levels, 510 and 511, and the variation would need
// 512 and 513, which do not exist.
TEST(SmokeDmx, ChannelsPastTheUniverseReadAsZero)
{
    PatchedSmoke rig;
    std::vector<std::uint8_t> all(512, 200);
    rig.universe->SetLiveLevels(0, 512, all.data());
    // No frame follows the new patch. The levels the universe already holds have to be read from
    // the new place.
    rig.smoke->Patch.channel.Set(510, false);
    rig.project->GetDeferralQueue()->Drain();
    EXPECT_NEAR(rig.smoke->Density.Get(), (200 * 256 + 200) / 65535.0f, 1e-6f);
    EXPECT_EQ(rig.smoke->Variation.Get(), 0.0f);
}

TEST(SmokeDmx, FramesHeardUnderAReadLockAreAppliedOnceDrained)
{
    PatchedSmoke rig;
    // A new smoke has a density of 0.15, so a frame of zeros first gives a known value that
    // differs from the full level sent next.
    rig.Send({0, 0, 0, 0});
    std::vector<std::uint8_t> levels(512, 0);
    levels[10] = 255;
    levels[11] = 255;
    std::thread provider([&] {
        for (int i = 0; i < 20; ++i)
            rig.universe->ReceiveLevels(Universe::PrimaryChanged | Universe::PrimaryReceived, levels.data(),
                                        nullptr, 0);
    });
    // The join comes before the checks, so the twenty frames are all in by then and nothing else
    // touches the smoke while it is examined.
    provider.join();
    EXPECT_EQ(rig.smoke->Density.Get(), 0.0f) << "nothing changes under the read lock";
    EXPECT_TRUE(rig.smoke->IsDmxPending());
    // Twenty frames make one queue entry: while one application is pending, further frames add
    // none. The entry reads the levels when it runs, so the newest ones count.
    EXPECT_EQ(rig.project->GetDeferralQueue()->GetCount(), 1u);
    EXPECT_EQ(rig.project->GetDeferralQueue()->Drain(), 1u);
    EXPECT_EQ(rig.smoke->Density.Get(), 1.0f);
    EXPECT_FALSE(rig.smoke->IsDmxPending());

    // Asked while this thread reads: queued, not lost.
    levels[12] = 255;
    {
        // The scope has to end before the drain below, because applying the levels changes the
        // document.
        Document::ReadScope read(rig.project.get());
        rig.universe->ReceiveLevels(Universe::PrimaryChanged, levels.data(), nullptr, 0);
        rig.smoke->ApplyDmx();
    }
    rig.project->GetDeferralQueue()->Drain();
    EXPECT_NEAR(rig.smoke->Variation.Get(), 255 * 256 / 65535.0f, 1e-6f);
    EXPECT_EQ(rig.project->GetUndo().GetUndoGroupCount(), 0u);

    // Detached, it leaves the queue.
    levels[10] = 0;
    // The level differs from the last one applied, since an unchanged frame would queue nothing
    // and leave no entry for the removal to take out.
    rig.universe->ReceiveLevels(Universe::PrimaryChanged, levels.data(), nullptr, 0);
    rig.project->Objects.RemoveAt(0);
    EXPECT_EQ(rig.project->GetDeferralQueue()->GetCount(), 0u);
}

// Edge softness is stored from version 230000022 on. An older record gives 0.3, which is neither
// the 0.9 in the test record nor the 0.5 of a new smoke.
TEST(SmokeTest, StreamRecordsOnBothSidesOfTheEdgeSoftnessGate)
{
    auto project = Project::Create(nullptr);
    auto* universe = new Universe(project.get());
    universe->SetIdentifier(Uuid::FromString(Core::Types::String::FromUtf8(UniverseIdentifier)));
    project->Universes.AddWithoutUndo(universe);
    TestFiles::SmokeRecord r;
    r.object.transformation = TestFiles::TranslationMatrix(1, 2, 3);
    // Any value but zero counts as switched on, so 7 reads as true and is written back as 1.
    r.autoSize = 7;
    r.width = 12.0f;
    r.height = 6.0f;
    r.depth = 20.0f;
    r.density = 0.4f;
    r.variation = 0.1f;
    r.edgeSoftness = 0.9f;
    r.patchChannel = 33;
    r.patchUniverse = UniverseIdentifier;
    for (std::uint32_t v : {230000021u, 230000022u, 2020000021u})
    {
        ProjectDeserializationContext context;
        context.SetFileVersion(v);
        const TestFiles::Bytes bytes = TestFiles::SmokeStream(r, v);
        std::unique_ptr<Smoke> smoke = ReadSmoke(context, bytes, project.get());
        ASSERT_TRUE(smoke) << v;
        EXPECT_TRUE(smoke->AutoSize.Get());
        ExpectBox(*smoke, Vector3f(1, 2, 3), Vector3f(12, 6, 20), "read");
        EXPECT_EQ(smoke->Density.Get(), 0.4f);
        EXPECT_EQ(smoke->Variation.Get(), 0.1f);
        EXPECT_EQ(smoke->EdgeSoftness.Get(), v >= 230000022 ? 0.9f : 0.3f) << v;
        EXPECT_EQ(smoke->Patch.universe.Get(), universe);
        EXPECT_EQ(smoke->Patch.channel.Get(), 33);
        // The sizes 12, 6 and 20 give 3, 1 and 5 cells, so the three pairs of faces have 3, 15 and
        // 5 cells per face and the mesh 92 triangles.
        EXPECT_EQ(TriangleCount(*smoke), 2u * (3 * 1 + 3 * 5 + 5 * 1) * 2) << "the mesh is built again";

        // Written back: the record of the writer (the auto-size byte as 1).
        if (v >= 230000022)
        {
            Core::Types::Collections::ValBuffer<std::uint8_t> buffer;
            Core::IO::MemoryStreamWriter writer(&buffer);
            Core::IO::StreamingContext out(v);
            ASSERT_TRUE(smoke->WriteStream(out, writer));
            TestFiles::SmokeRecord expected = r;
            expected.autoSize = 1;
            const TestFiles::Bytes written(buffer.Data(), buffer.Data() + buffer.Count());
            EXPECT_EQ(written, TestFiles::SmokeStream(expected, v)) << v;
        }
    }
    // Every cut of the record fails the read and the context.
    const TestFiles::Bytes bytes = TestFiles::SmokeStream(r, 2020000021);
    // The version must be the one the bytes were made for, or the reader would look for other
    // fields than the record holds.
    TestSupport::ExpectEveryCutFails<ProjectDeserializationContext>(
        bytes, 2020000021, [&](ProjectDeserializationContext& context, Core::IO::MemoryStreamReader& reader) {
            return Selectable::ReadStream(context, reader, project.get());
        });
}

// The patch is left out of the copy because its universe belongs to the source project, while the
// clone lives in another document.
TEST(SmokeTest, AClonedSmokeHasTheDefaultEdgeSoftnessAndNoPatch)
{
    PatchedSmoke rig;
    Smoke& source = *rig.smoke;
    source.AutoSize.Set(true, false); // fits the box once, before the sizes below
    source.Width.Set(30.0f, false);
    source.Height.Set(12.0f, false);
    source.Depth.Set(16.0f, false);
    source.Density.Set(0.6f, false);
    source.Variation.Set(0.2f, false);
    source.EdgeSoftness.Set(0.9f, false);
    auto target = Project::Create(nullptr);
    std::unique_ptr<Selectable> copy(source.Clone(target.get()));
    auto* smoke = dynamic_cast<Smoke*>(copy.get());
    ASSERT_NE(smoke, nullptr);
    EXPECT_NE(smoke->GetIdentifier(), source.GetIdentifier());
    EXPECT_TRUE(smoke->AutoSize.Get());
    // The expected centre comes from the source because the fit has moved it away from the origin.
    ExpectBox(*smoke, Vector3f(source.Transformation.Get()[12], source.Transformation.Get()[13],
                               source.Transformation.Get()[14]),
              Vector3f(source.Width.Get(), source.Height.Get(), source.Depth.Get()), "clone");
    EXPECT_EQ(smoke->Density.Get(), 0.6f);
    EXPECT_EQ(smoke->Variation.Get(), 0.2f);
    EXPECT_EQ(smoke->EdgeSoftness.Get(), 0.5f);
    EXPECT_EQ(smoke->Patch.universe.Get(), nullptr);
    // The clone's mesh must match the copied sizes and not the 10 x 10 x 10 a new smoke starts
    // with.
    EXPECT_EQ(smoke->Body.Get()->BodyModel.Get()->GetHash(), Smoke::GetBodyKey(30, 12, 16));
}

// A project in tree form gets one smoke when it is read, while a stream project is left as it was
// stored.
TEST(SmokeTest, ATreeProjectGainsTheDefaultSmokeAndAStreamProjectNone)
{
    struct Case
    {
        bool tree;
        std::size_t smokes;
    } cases[] = {{true, 1}, {false, 0}};
    for (const Case& c : cases)
    {
        TestFiles::ProjectFileRecord record;
        record.treeForm = c.tree;
        record.version = c.tree ? 1090000 : 2020000021;
        ProjectTesting::ReadResult read = ProjectTesting::ReadProjectBytes(TestFiles::ProjectFile(record));
        ASSERT_TRUE(read.project) << read.error;
        std::vector<Smoke*> smokes;
        for (Selectable* object : read.project->Objects)
            if (auto* smoke = dynamic_cast<Smoke*>(object))
                smokes.push_back(smoke);
        ASSERT_EQ(smokes.size(), c.smokes) << c.tree;
        if (smokes.empty())
            continue;
        const Smoke& smoke = *smokes.front();
        EXPECT_TRUE(smoke.AutoSize.Get());
        // Centred at y = 10 with a height of 20, the box stands on y = 0. Auto-size is on, yet
        // reading must leave these default sizes alone.
        ExpectBox(smoke, Vector3f(0, 10, 0), Vector3f(40, 20, 30), "default");
        EXPECT_EQ(smoke.Body.Get()->BodyModel.Get()->GetHash(), Smoke::GetBodyKey(40, 20, 30));
        EXPECT_EQ(read.project->GetUndo().GetUndoGroupCount(), 0u);
    }
}

} // namespace
