#include "Model/Base/Fixtures/LightingFixture.h"

#include "Model/Base/Project/Project.h"
#include "Model/RealTime/MechanicalState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace
{

using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;
using Model::Base::Change;
using Model::Base::DocumentNode;
using Model::Base::DocumentNodeExtension;
using Model::Base::LightBeam;
using Model::Base::LightingFixture;
using Model::Base::LightingFixtureBody;
using Model::Base::LightingFixtureLightSource;
using Model::Base::LightingFixturePart;
using Model::Base::Project;
using Model::RealTime::MechanicalState;
using Joint = LightingFixturePart::Joint;

constexpr float Pi = 3.14159265358979f;

LightingFixturePart* MakePart(Project* project, const Joint& joint, float length = 0.3f, std::int32_t shape = 0,
                              float width = 0.3f, float height = 0.3f, float aperture = 0.25f)
{
    LightingFixtureBody::Values values;
    values.Shape = shape;
    values.Length = length;
    values.Width = width;
    values.Height = height;
    values.ApertureWidth = aperture;
    LightingFixtureBody* body = LightingFixtureBody::Create(project, nullptr, joint.HostAxisOrigin, 0, values);
    return LightingFixturePart::Create(project, body, joint);
}

Joint Root()
{
    return Joint{};
}

Joint Axis(std::int32_t host, std::int32_t axis, std::int32_t index, Vector3f origin, Vector3f direction, float range)
{
    return Joint{host, axis, index, origin, direction, range, 0.0f};
}

// A moving head of the layout an old file converts to: a base whose body is 0.2 long, a yoke 0.3 long and 0.2
// high panning about (0, -1, 0) through (0, -0.2, 0), and a head tilting about (1, 0, 0) through
// (0, -(0.2 + 0.3 - 0.2 / 2), 0) = (0, -0.4, 0).
std::unique_ptr<LightingFixture> MovingHead(Project* project, float panRange = 540, float tiltRange = 270)
{
    std::unique_ptr<LightingFixture> head(LightingFixture::Create(project, LightingFixture::MovingHead));
    head->PanRange = panRange;
    head->TiltRange = tiltRange;
    head->Parts.AddWithoutUndo(MakePart(project, Root(), 0.2f));
    head->Parts.AddWithoutUndo(MakePart(
        project, Axis(0, LightingFixturePart::Pan, 1, {0, -0.2f, 0}, {0, -1, 0}, panRange), 0.3f, 0, 0.3f, 0.2f));
    head->Parts.AddWithoutUndo(
        MakePart(project, Axis(1, LightingFixturePart::Tilt, 1, {0, -0.4f, 0}, {1, 0, 0}, tiltRange), 0.4f));
    return head;
}

void ExpectPoint(const Matrix4f& m, Vector3f point, Vector3f expected, const char* what)
{
    const Vector3f got = Matrix4f::TransformPoint(m, point);
    EXPECT_NEAR(got.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, expected.z, 1e-4f) << what;
}

MechanicalState StateWithAxes(std::vector<MechanicalState::AxisState> axes)
{
    MechanicalState state;
    state.Axes = std::move(axes);
    return state;
}

// The point (1, -0.2, 0) beside the pan axis shows the yoke's turn; the head's front (0, -0.9, 0), 0.5 from the
// tilt axis, shows the tilt after the pan.
struct PoseCase
{
    const char* what;
    std::function<void(LightingFixture&)> set;
    MechanicalState::AxisState axis;
    Vector3f yokePoint;
    Vector3f headFront;
};

TEST(LightingFixturePoseTest, LivePosesFromTheAxisValues)
{
    const float c30 = std::cos(Pi / 6), s30 = std::sin(Pi / 6);
    const float c45 = std::cos(Pi / 4);
    const PoseCase cases[] = {
        {"at rest", [](LightingFixture&) {}, {0, 0, 0}, {1, -0.2f, 0}, {0, -0.9f, 0}},
        // Pan -270 degrees (the library's default sense), about -y: x turns to -z.
        {"full pan", [](LightingFixture&) {}, {1, 0, 0}, {0, -0.2f, -1}, {0, -0.9f, 0}},
        {"full pan, the user's inversion",
         [](LightingFixture& f) { f.InvertPan.Set(true, false); },
         {1, 0, 0},
         {0, -0.2f, 1},
         {0, -0.9f, 0}},
        {"full pan, the library's inversion",
         [](LightingFixture& f) { f.PanInverse = 1; },
         {1, 0, 0},
         {0, -0.2f, 1},
         {0, -0.9f, 0}},
        // 90 degrees cut from the pan's start: -1 pans to 180 degrees.
        {"pan limited at the start",
         [](LightingFixture& f) { f.LimitPanStart.Set(90, false); },
         {-1, 0, 0},
         {-1, -0.2f, 0},
         {0, -0.9f, 0}},
        // A pan trim of 30 degrees at the centre: -30 degrees.
        {"pan trim", [](LightingFixture& f) { f.PanTrim = 30; }, {0, 0, 0}, {c30, -0.2f, s30}, {0, -0.9f, 0}},
        // Tilt 135 degrees: the front swings up and back through -z.
        {"full tilt", [](LightingFixture&) {}, {0, 1, 0}, {1, -0.2f, 0}, {0, -0.4f + 0.5f * c45, -0.5f * c45}},
        {"full tilt, inverted",
         [](LightingFixture& f) { f.InvertTilt.Set(true, false); },
         {0, 1, 0},
         {1, -0.2f, 0},
         {0, -0.4f + 0.5f * c45, 0.5f * c45}},
        {"full tilt, the library's inversion",
         [](LightingFixture& f) { f.TiltInverse = 1; },
         {0, 1, 0},
         {1, -0.2f, 0},
         {0, -0.4f + 0.5f * c45, 0.5f * c45}},
        // Tilt 20 degrees cut from its end: +1 reaches 0.8 of the way, 108 degrees.
        {"tilt limited at the end",
         [](LightingFixture& f) { f.LimitTiltEnd.Set(27, false); },
         {0, 1, 0},
         {1, -0.2f, 0},
         {0, -0.4f + 0.5f * std::cos(72 * Pi / 180), -0.5f * std::sin(72 * Pi / 180)}},
        // Pan first, then the tilted head with it: the front at (0, y, -z) turns to (-z, y, 0) under a pan of -270.
        {"pan and tilt", [](LightingFixture&) {}, {1, 1, 0}, {0, -0.2f, -1}, {-0.5f * c45, -0.4f + 0.5f * c45, 0}},
    };
    std::unique_ptr<Project> project = Project::Create(nullptr);
    for (const PoseCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto head = MovingHead(project.get());
        c.set(*head);
        head->UpdateLiveTransformations(StateWithAxes({c.axis}));
        EXPECT_TRUE(head->Parts[0]->LiveTransformation.Get().IsIdentity()) << "the root keeps its own pose";
        ExpectPoint(head->Parts[1]->LiveTransformation.Get(), {1, -0.2f, 0}, c.yokePoint, "yoke");
        ExpectPoint(head->Parts[1]->LiveTransformation.Get(), {0, -0.2f, 0}, {0, -0.2f, 0}, "on the pan axis");
        ExpectPoint(head->Parts[2]->LiveTransformation.Get(), {0, -0.9f, 0}, c.headFront, "head");
    }
}

TEST(LightingFixturePoseTest, AnAxisBeyondTheStateIsAtZero)
{
    std::unique_ptr<Project> project = Project::Create(nullptr);
    const auto head = MovingHead(project.get());
    // The head asks for axis 2; the state has one.
    std::unique_ptr<LightingFixturePart> spare(
        MakePart(project.get(), Axis(1, LightingFixturePart::Tilt, 2, {0, -0.4f, 0}, {1, 0, 0}, 270)));
    head->Parts.AddWithoutUndo(spare.release());
    head->UpdateLiveTransformations(StateWithAxes({{0, 1, 0}}));
    ExpectPoint(head->Parts[2]->LiveTransformation.Get(), {0, -0.9f, 0},
                {0, -0.4f + 0.5f * std::cos(Pi / 4), -0.5f * std::cos(Pi / 4)}, "axis 1 tilts");
    EXPECT_TRUE(head->Parts[3]->LiveTransformation.Get().IsIdentity()) << "axis 2 is beyond the state";

    // No axes at all: every part at zero.
    head->UpdateLiveTransformations(MechanicalState());
    EXPECT_TRUE(head->Parts[2]->LiveTransformation.Get().IsIdentity());
}

TEST(LightingFixturePoseTest, PitchAndItsTwoInversions)
{
    const struct
    {
        bool user, library;
        float degrees;
    } cases[] = {{false, false, 45}, {true, false, -45}, {false, true, -45}, {true, true, 45}};
    std::unique_ptr<Project> project = Project::Create(nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.user << c.library);
        std::unique_ptr<LightingFixture> mirror(LightingFixture::Create(project.get(), LightingFixture::MovingMirror));
        mirror->Parts.AddWithoutUndo(MakePart(project.get(), Root()));
        mirror->Parts.AddWithoutUndo(
            MakePart(project.get(), Axis(0, LightingFixturePart::Pitch, 1, {0, 0, 0}, {0, 0, 1}, 90)));
        mirror->InvertPitch.Set(c.user, false);
        mirror->PitchInverse = c.library;
        mirror->UpdateLiveTransformations(StateWithAxes({{0, 0, 1}}));
        // Rotation about +z by a turns x to (cos a, -sin a, 0).
        const float a = c.degrees * Pi / 180;
        ExpectPoint(mirror->Parts[1]->LiveTransformation.Get(), {1, 0, 0}, {std::cos(a), -std::sin(a), 0}, "pitched");
    }
}

TEST(LightingFixturePoseTest, TheAxisFixtureSuppliesTheSettings)
{
    std::unique_ptr<Project> project = Project::Create(nullptr);
    const auto head = MovingHead(project.get());
    std::unique_ptr<LightingFixture> host(LightingFixture::Create(project.get(), LightingFixture::FixedFixture));
    host->InvertPan.Set(true, false);
    head->ComputeLiveTransformations(0, *host, StateWithAxes({{1, 0, 0}}), Matrix4f());
    ExpectPoint(head->Parts[1]->LiveTransformation.Get(), {1, -0.2f, 0}, {0, -0.2f, 1}, "the host's inversion");

    // And the parent matrix places the whole walk.
    head->ComputeLiveTransformations(0, *head, StateWithAxes({{0, 0, 0}}), Matrix4f::Translation(5, 0, 0));
    ExpectPoint(head->Parts[2]->LiveTransformation.Get(), {0, -0.9f, 0}, {5, -0.9f, 0}, "placed");
}

TEST(LightingFixturePoseTest, APoseIsTheProductOfTheAxisTransformsForAnyAxis)
{
    // The pose is parent x T(o) x R(d, a) x T(-o) with R about d as given, not normalised.
    std::unique_ptr<Project> project = Project::Create(nullptr);
    std::unique_ptr<LightingFixture> f(LightingFixture::Create(project.get(), LightingFixture::MovingHead));
    const Vector3f origin(0.3f, -0.7f, 1.1f);
    const Vector3f direction(0.5f, -2.0f, 0.25f);
    f->Parts.AddWithoutUndo(MakePart(project.get(), Root()));
    f->Parts.AddWithoutUndo(MakePart(project.get(), Axis(0, LightingFixturePart::Pan, 1, origin, direction, 360)));
    const Matrix4f parent = Matrix4f::RotationX(0.4f) * Matrix4f::Translation(1, 2, 3);
    f->ComputeLiveTransformations(0, *f, StateWithAxes({{0.25f, 0, 0}}), parent);
    const float a = f->PanAngle(0.25f, 360) * Pi / 180;
    const Matrix4f expected =
        parent * Matrix4f::Translation(origin) * Matrix4f::Rotation(direction, a) * Matrix4f::Translation(-origin);
    const Matrix4f& got = f->Parts[1]->LiveTransformation.Get();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(got.m[i], expected.m[i], 1e-5f) << i;
}

struct RestCase
{
    std::int32_t type;
    std::function<void(LightingFixture&, Project*)> build;
    std::vector<std::pair<Vector3f, Vector3f>> pointsOfLastPart; // a point and where the last part's rest pose puts it
};

TEST(LightingFixturePoseTest, RestPosesOfEachType)
{
    const float c10 = std::cos(Pi / 18), s10 = std::sin(Pi / 18);
    const float c20 = std::cos(Pi / 9), s20 = std::sin(Pi / 9);
    const auto single = [](LightingFixture& f, Project* p) { f.Parts.AddWithoutUndo(MakePart(p, Root())); };
    const RestCase cases[] = {
        {0, single, {{{1, 2, 3}, {1, 2, 3}}}},
        {10, single, {{{1, 2, 3}, {1, 2, 3}}}},
        {20, single, {{{1, 2, 3}, {1, 2, 3}}}},
        {40, single, {{{1, 2, 3}, {1, 2, 3}}}},
        // A yoke accessory: its yoke pans by the trim of -10 degrees about -y through (0, -0.2, 0).
        {50,
         [](LightingFixture& f, Project* p) {
             f.PanTrim = 10;
             f.Parts.AddWithoutUndo(MakePart(p, Root(), 0.2f));
             f.Parts.AddWithoutUndo(MakePart(p, Axis(0, LightingFixturePart::Pan, 1, {0, -0.2f, 0}, {0, -1, 0}, 540)));
         },
         {{{1, -0.2f, 0}, {c10, -0.2f, s10}}, {{0, -0.5f, 0}, {0, -0.5f, 0}}}},
        // The converted moving head: the head tilts by -20 degrees (a trim of 20) about x through (0, -0.4, 0), and
        // the yoke's pan trim of 10 turns it about the pan axis.
        {30,
         [](LightingFixture& f, Project*) {
             f.PanTrim = 10;
             f.TiltTrim = 20;
         },
         {{{0, -0.4f, 0}, {0, -0.4f, 0}}, {{0, -0.9f, 0}, {0.5f * s20 * s10, -0.4f - 0.5f * c20, -0.5f * s20 * c10}}}},
    };
    std::unique_ptr<Project> project = Project::Create(nullptr);
    for (const RestCase& c : cases)
    {
        SCOPED_TRACE(c.type);
        std::unique_ptr<LightingFixture> f =
            c.type == 30 ? MovingHead(project.get())
                         : std::unique_ptr<LightingFixture>(LightingFixture::Create(project.get(), c.type));
        c.build(*f, project.get());
        // A root's own pose is not the walk's to set.
        const Matrix4f mark = Matrix4f::Translation(7, 7, 7);
        f->Parts[0]->RestTransformation.SetWithoutUndo(mark);
        f->UpdateRestTransformations();
        EXPECT_EQ(f->Parts[0]->RestTransformation.Get(), mark);
        const LightingFixturePart& last = *f->Parts[f->Parts.GetCount() - 1];
        if (f->Parts.GetCount() == 1)
            continue;
        for (const auto& [point, expected] : c.pointsOfLastPart)
            ExpectPoint(last.RestTransformation.Get(), point, expected, "rest");
        EXPECT_TRUE(last.LiveTransformation.Get().IsIdentity()) << "the rest walk leaves the live poses";
    }
}

// Logs the index of its part each time the part's live pose is stored.
class PoseLog : public DocumentNodeExtension
{
public:
    PoseLog(std::vector<std::int32_t>& log, std::int32_t index) : DocumentNodeExtension(0x7e58), log(log), index(index)
    {
    }
    void OnNodeDetached(DocumentNode*) override {}
    void OnNodeNotified(DocumentNode*, const Change& change) override
    {
        if (change.code == LightingFixturePart::LiveTransformationId)
            log.push_back(index);
    }
    void OnChildNotified(DocumentNode*, const Change&) override {}

private:
    std::vector<std::int32_t>& log;
    const std::int32_t index;
};

TEST(LightingFixturePoseTest, EveryRootIsWalkedInListOrderEachPartBeforeThePartsBelowIt)
{
    // Two roots whose parts interleave in the list, a part hosted outside the list and one hosting itself; then
    // the same with a tail of links under the second root long enough that the walk's lists no longer fit its
    // small buffers. Every moving part is stored once, depth first, siblings in list order, a root's parts before
    // the next root's, and a second walk of the same state stores nothing.
    for (const std::int32_t tail : {0, 40})
    {
        std::vector<std::unique_ptr<PoseLog>> logs;
        std::vector<std::int32_t> order;
        std::unique_ptr<Project> project = Project::Create(nullptr);
        auto* f = LightingFixture::Create(project.get(), LightingFixture::MovingHead);
        const Vector3f up(0, -1, 0), across(1, 0, 0);
        const Joint joints[] = {
            Root(),                                                            // 0
            Root(),                                                            // 1
            Axis(0, LightingFixturePart::Pan, 1, {0, -0.2f, 0}, up, 540),      // 2, below 0
            Axis(1, LightingFixturePart::Tilt, 1, {0, -0.3f, 0}, across, 270), // 3, below 1
            Axis(2, LightingFixturePart::Tilt, 1, {0, -0.4f, 0}, across, 270), // 4, below 2
            Axis(0, LightingFixturePart::Tilt, 1, {0.1f, 0, 0}, across, 270),  // 5, below 0
            Axis(99, LightingFixturePart::Pan, 1, {}, up, 540),                // 6, outside
            Axis(7, LightingFixturePart::Pan, 1, {}, up, 540),                 // 7, itself
            Axis(3, LightingFixturePart::Pan, 1, {0, -0.5f, 0}, up, 540),      // 8, below 3
        };
        for (const Joint& joint : joints)
            f->Parts.AddWithoutUndo(MakePart(project.get(), joint));
        std::vector<std::int32_t> expected = {2, 4, 5, 3, 8};
        for (std::int32_t i = 0; i < tail; ++i)
        {
            const auto host = static_cast<std::int32_t>(f->Parts.GetCount()) - 1;
            expected.push_back(host + 1);
            f->Parts.AddWithoutUndo(LightingFixturePart::Create(project.get(), nullptr,
                                                                Axis(host, LightingFixturePart::Pan, 1, {}, up, 90)));
        }
        project->Objects.AddWithoutUndo(f);
        for (std::size_t i = 0; i < f->Parts.GetCount(); ++i)
        {
            logs.push_back(std::make_unique<PoseLog>(order, static_cast<std::int32_t>(i)));
            f->Parts[i]->AddExtension(logs.back().get());
        }

        const MechanicalState state = StateWithAxes({{0.25f, -0.5f, 0}});
        f->UpdateLiveTransformations(state);
        EXPECT_EQ(order, expected) << "tail " << tail;
        // Each pose is its host's times its own joint's.
        for (const std::int32_t i : expected)
        {
            const LightingFixturePart& part = *f->Parts[static_cast<std::size_t>(i)];
            const std::int32_t host = part.GetHostPartIndex();
            const Matrix4f above = f->Parts[static_cast<std::size_t>(host)]->GetHostPartIndex() == -1
                                       ? Matrix4f()
                                       : f->Parts[static_cast<std::size_t>(host)]->LiveTransformation.Get();
            const Vector3f o = part.GetHostAxisOrigin();
            // The joint keeps its origin where the host puts it.
            ExpectPoint(part.LiveTransformation.Get(), o, Matrix4f::TransformPoint(above, o), "the axis origin");
            EXPECT_FALSE(part.LiveTransformation.Get() == above) << "part " << i << " turned";
        }
        order.clear();
        f->UpdateLiveTransformations(state);
        EXPECT_TRUE(order.empty()) << "an unchanged pose notifies nothing, tail " << tail;
        for (std::size_t i = 0; i < f->Parts.GetCount(); ++i)
            f->Parts[i]->RemoveExtension(logs[i].get());
    }
}

TEST(LightingFixturePoseTest, HostilePartListsEndWithoutACrash)
{
    std::unique_ptr<Project> project = Project::Create(nullptr);

    // A part that names itself as host, two that host each other, one hosted outside the list.
    std::unique_ptr<LightingFixture> f(LightingFixture::Create(project.get(), LightingFixture::MovingHead));
    f->PanTrim = 90;
    f->Parts.AddWithoutUndo(MakePart(project.get(), Root()));
    f->Parts.AddWithoutUndo(MakePart(project.get(), Axis(1, LightingFixturePart::Pan, 1, {}, {0, -1, 0}, 180)));
    f->Parts.AddWithoutUndo(MakePart(project.get(), Axis(3, LightingFixturePart::Pan, 1, {}, {0, -1, 0}, 180)));
    f->Parts.AddWithoutUndo(MakePart(project.get(), Axis(2, LightingFixturePart::Pan, 1, {}, {0, -1, 0}, 180)));
    f->Parts.AddWithoutUndo(MakePart(project.get(), Axis(99, LightingFixturePart::Pan, 1, {}, {0, -1, 0}, 180)));
    f->Parts.AddWithoutUndo(MakePart(project.get(), Axis(0, LightingFixturePart::Pan, 1, {}, {0, -1, 0}, 180)));
    f->UpdateRestTransformations();
    for (std::size_t i = 1; i < 5; ++i)
        EXPECT_TRUE(f->Parts[i]->RestTransformation.Get().IsIdentity()) << "part " << i << " is not below a root";
    EXPECT_FALSE(f->Parts[5]->RestTransformation.Get().IsIdentity());
    // A walk started inside the loop poses each of its parts once and ends.
    f->ComputeRestTransformations(2, Matrix4f());
    EXPECT_FALSE(f->Parts[3]->RestTransformation.Get().IsIdentity());
    EXPECT_TRUE(f->Parts[2]->RestTransformation.Get().IsIdentity()) << "the walk's start is not posed again";
    f->ComputeLiveTransformations(1, *f, StateWithAxes({{1, 0, 0}}), Matrix4f());
    EXPECT_TRUE(f->Parts[1]->LiveTransformation.Get().IsIdentity()) << "a part never hosts itself";

    // A chain as long as the part list: each link pans by the trim of -0.036 degrees about the same axis, so the
    // last of 10,000 has turned a full -360 degrees, and the 2,500th a quarter.
    constexpr std::int32_t Length = 10000;
    std::unique_ptr<LightingFixture> chain(LightingFixture::Create(project.get(), LightingFixture::MovingHead));
    chain->PanTrim = 0.036f;
    chain->Parts.AddWithoutUndo(MakePart(project.get(), Root()));
    for (std::int32_t i = 1; i <= Length; ++i)
        chain->Parts.AddWithoutUndo(LightingFixturePart::Create(
            project.get(), nullptr, Axis(i - 1, LightingFixturePart::Pan, 1, {}, {0, -1, 0}, 0)));
    chain->UpdateRestTransformations();
    ExpectPoint(chain->Parts[2500]->RestTransformation.Get(), {1, 0, 0}, {0, 0, 1}, "a quarter turn");
    const Matrix4f& last = chain->Parts[Length]->RestTransformation.Get();
    const Vector3f turned = Matrix4f::TransformPoint(last, {1, 0, 0});
    EXPECT_NEAR(turned.x, 1, 2e-3f);
    EXPECT_NEAR(turned.z, 0, 2e-2f);
    chain->UpdateLiveTransformations(StateWithAxes({{1, 0, 0}}));
    EXPECT_FALSE(chain->Parts[Length]->LiveTransformation.Get().IsIdentity());
}

} // namespace
