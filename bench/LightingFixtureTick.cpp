// One tick of the mechanical thread over a rig of moving heads: 2,000 heads (a base, a panning yoke and a tilting
// head with one light source and two wheels), every one moved in pan, tilt and both wheels before each tick, so
// that every pass evaluates, poses, re-describes the wheels, places and publishes. Pan and tilt travel in time (two
// seconds for the full range) and the wheels at their default speeds, so that each tick also steps them on their
// way. Beside it, in alternating rounds
// of the same run, 2,000 pull-and-push copies of a beam block (the least a tick does per beam). Target: a tick
// under 8 ms.

#include "AlternatingRounds.h"
#include "Model/Base/Library/Filter.h"
#include "Model/Base/Library/Gobo.h"
#include "Model/Base/Fixtures/LightingFixture.h"
#include "Model/Base/Project/Project.h"
#include "Model/RealTime/Manager.h"
#include "MovingHeads.h"
#include "RecordingReporter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using namespace Model::Base;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector3f;

constexpr int HeadCount = 2000;
constexpr int Rounds = 60;

LightingFixtureWheel* MakeWheel(Document* document, bool gobos)
{
    auto* wheel = new LightingFixtureWheel(document);
    *wheel->Type.GetValuePointer() = 1;
    auto* list = new FrameList(document, false);
    for (int i = 0; i < 8; ++i)
    {
        auto* frame = new FrameList::Frame(document);
        if (gobos)
            frame->FrameGobo.Set(new Gobo(document), false);
        else
        {
            auto* filter = new Filter(document);
            *filter->Color.GetValuePointer() = FilterColor(0.3f + 0.03f * float(i), 0.35f, 0.5f, 5600.0f);
            frame->FrameFilter.Set(filter, false);
        }
        list->Frames.AddWithoutUndo(frame);
    }
    wheel->WheelFrameList.Set(list, false);
    return wheel;
}

FixtureControllerCommand Event(std::uint32_t kind, Model::RealTime::MechanicalCommand::Mode mode, std::uint16_t element)
{
    FixtureControllerCommand command;
    command.Kind = kind;
    command.Mode = mode;
    command.FirstCell = command.LastCell = element;
    return command;
}

struct Rig
{
    Rig()
    {
        for (int i = 0; i < HeadCount; ++i)
        {
            auto* head = MakeBenchMovingHead(project.get(), true, 2.0f);
            head->Wheels.AddWithoutUndo(MakeWheel(project.get(), false));
            head->Wheels.AddWithoutUndo(MakeWheel(project.get(), true));
            head->BuildBeams();
            head->UpdateRestTransformations();
            project->Objects.AddWithoutUndo(head);
            heads.push_back(head);
        }
        Move();
        manager.ProcessMechanics();
    }
    ~Rig() { project.reset(); }

    // Every head to new pan, tilt, dimmer and wheel values, as a DMX frame would put them.
    void Move()
    {
        using Mode = Model::RealTime::MechanicalCommand;
        const float t = float(round++ % 16) / 16.0f;
        for (LightingFixture* head : heads)
        {
            Model::RealTime::Mechanical& mechanical = head->GetMechanicalSimulation();
            mechanical.ApplyEvent(Event(10, Mode::Position, 1), t);
            mechanical.ApplyEvent(Event(11, Mode::Position, 1), 1.0f - t);
            mechanical.ApplyEvent(Event(1, Mode::EmitterMix, 1), 0.5f + 0.5f * t);
            mechanical.ApplyEvent(Event(31, Mode::None, 1), 1.0f + 7.0f * t);
            mechanical.ApplyEvent(Event(31, Mode::None, 2), 8.0f - 7.0f * t);
        }
    }
    void Tick() { manager.ProcessMechanics(); }
    bool Moved() const
    {
        LightBeamRealTimeParameters block;
        heads.back()->GetBeams().Head()->Item()->CopyParameters(block);
        const Vector3f front = Matrix4f::TransformPoint(block.Transformation, Vector3f(0, -0.9f, 0));
        return front.z != 0.0f && block.CellColorCount == 1 && block.WheelCurrent[0].Kind == 1 &&
               block.WheelCurrent[1].Kind == 2;
    }

    Model::RealTime::Manager manager;
    std::unique_ptr<Project> project = Project::Create(nullptr, &manager);
    std::vector<LightingFixture*> heads;
    int round = 0;
};

// The pull and the push of one block per beam, under each beam's lock.
struct BlockCopies
{
    BlockCopies()
    {
        for (int i = 0; i < HeadCount; ++i)
        {
            LightBeam::ApertureConfiguration aperture;
            aperture.DimA = 0.1f;
            aperture.Cell = 1;
            beams.emplace_back(new LightBeam(2, &aperture, 1, Vector3f(), 1, 1.0f, true));
            blocks.emplace_back(new LightBeamRealTimeParameters());
            blocks.back()->CellColorCount = 1;
        }
    }
    void Copy()
    {
        for (std::size_t i = 0; i < beams.size(); ++i)
        {
            beams[i]->CopyParameters(*blocks[i]);
            blocks[i]->Zoom += 1e-6f;
            beams[i]->PublishParameters(*blocks[i]);
        }
        benchmark::DoNotOptimize(blocks.data());
    }

    std::vector<std::unique_ptr<LightBeam>> beams;
    std::vector<std::unique_ptr<LightBeamRealTimeParameters>> blocks;
};

void BM_MovingHeadTick(benchmark::State& state)
{
    Rig rig;
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.Move();
        state.ResumeTiming();
        rig.Tick();
    }
    state.SetItemsProcessed(state.iterations() * HeadCount);
}

void BM_BlockCopies(benchmark::State& state)
{
    BlockCopies copies;
    for (auto _ : state)
        copies.Copy();
    state.SetItemsProcessed(state.iterations() * HeadCount);
}

} // namespace

BENCHMARK(BM_MovingHeadTick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockCopies)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    RecordingReporter reporter;
    if (!reporter.RunAll(argc, argv))
        return 1;

    Rig rig;
    BlockCopies copies;
    if (!rig.Moved())
    {
        std::printf("the heads did not move\n");
        return 1;
    }
    const RoundMedians medians = MedianOfPreparedAlternatingRounds(
        Rounds, [&] { rig.Move(); }, [&] { rig.Tick(); }, [&] { copies.Copy(); });
    std::printf("one tick of %d moving heads (3 parts, 1 light source, 2 wheels, all moving), median of %d "
                "alternating rounds: %.2f ms (target under 8 ms); %d pull-and-push block copies: %.2f ms; ratio %.1f\n",
                HeadCount, Rounds, medians.first * 1e3, HeadCount, medians.second * 1e3,
                medians.first / medians.second);
    return 0;
}
