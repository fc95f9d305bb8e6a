// Lighting shapes under the real-time threads: DMX-like events dim the shapes from one thread while the mechanical
// thread updates their light spheres and a render-like thread copies the spheres' parameters, for a fixed count
// of each. Every copy must be whole (one update's colour, matrix and values), and the last level must stand. Run
// under ThreadSanitizer by tools/ci.d/tsan-shapes.

#include "Model/Base/Fixtures/LightingShape.h"
#include "Model/Base/Project/Project.h"
#include "Model/RealTime/Manager.h"
#include "RealTimeTesting.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;
using Model::Base::LightingShape;
using Model::Base::LightSphere;

namespace
{

constexpr int Shapes = 8;
constexpr int Events = 600;
constexpr int Copies = 4000;

Model::Base::FixtureControllerCommand DimmerCommand()
{
    Model::Base::FixtureControllerCommand command;
    command.Kind = 1;
    command.Mode = Model::RealTime::MechanicalCommand::EmitterMix;
    command.FirstCell = command.LastCell = 1;
    return command;
}

} // namespace

TEST(LightingShapeThreads, SpheresUpdateWhileFramesCopyThem)
{
    RealTimeTesting::RushingClock clock;
    Model::RealTime::Manager manager(&clock);
    std::unique_ptr<Model::Base::Project> project = Model::Base::Project::Create(nullptr, &manager);
    ASSERT_NE(project, nullptr);
    std::vector<LightingShape*> shapes;
    for (int i = 0; i < Shapes; ++i)
    {
        LightingShape* shape = LightingShape::Create(project.get());
        shape->Transformation.Set(Matrix4f::Translation(float(i), 1.0f, 2.0f), false);
        shape->Lumen.Set(100.0f + float(i), false);
        project->Objects.AddWithoutUndo(shape);
        shapes.push_back(shape);
    }
    // The white's ratio of red to blue at full: every whole copy keeps it.
    for (LightingShape* shape : shapes)
        shape->GetMechanicalSimulation().ApplyEvent(DimmerCommand(), 1.0f);
    manager.ProcessMechanics();
    const Core::Types::AcesCgColor full = shapes[0]->GetLightSphere()->GetRealTimeParameters().parameters.color;
    ASSERT_GT(full.red, 0.0f);
    ASSERT_GT(full.blue, 0.0f);
    const float ratio = full.blue / full.red;

    ASSERT_TRUE(manager.Start());
    std::atomic<int> torn{0};
    std::thread events([&] {
        for (int n = 0; n < Events; ++n)
            for (LightingShape* shape : shapes)
                shape->GetMechanicalSimulation().ApplyEvent(DimmerCommand(), float(n % 11) / 10.0f);
    });
    std::thread frames([&] {
        for (int n = 0; n < Copies; ++n)
        {
            const int i = n % Shapes;
            const LightSphere::Snapshot copy = shapes[std::size_t(i)]->GetLightSphere()->GetRealTimeParameters();
            const auto& p = copy.parameters;
            const Vector3f centre = Matrix4f::TransformPoint(p.worldMatrix, Vector3f());
            const bool placed = centre.x == float(i) && centre.y == 1.0f && centre.z == 2.0f;
            const bool values = p.intensity == 100.0f + float(i) && p.radius == 0.05f;
            const bool colour = p.color.red == 0.0f ? p.color.blue == 0.0f
                                                    : std::fabs(p.color.blue / p.color.red - ratio) < 1e-3f;
            if (!placed || !values || !colour || !copy.throwsLight)
                torn.fetch_add(1);
        }
    });
    events.join();
    frames.join();
    // The last level, then the thread's next passes publish it.
    for (LightingShape* shape : shapes)
        shape->GetMechanicalSimulation().ApplyEvent(DimmerCommand(), 0.5f);
    auto settled = [&] {
        for (LightingShape* shape : shapes)
        {
            const float red = shape->GetLightSphere()->GetRealTimeParameters().parameters.color.red;
            if (std::fabs(red - full.red * 0.5f) > full.red * 0.02f)
                return false;
        }
        return true;
    };
    TestSupport::WaitFor(settled, nullptr, std::chrono::seconds(20));
    manager.Stop();
    EXPECT_EQ(torn.load(), 0) << "copies that mixed two updates or missed the shape's values";
    EXPECT_TRUE(settled()) << "the last level stands in every sphere";
    project.reset();
}
