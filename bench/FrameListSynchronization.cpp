// One frame removed from one of 4,000 copies of a twelve-frame wheel list in a project, carried into the other
// 3,999 (each loses its frame with an undo step, inside the one change), beside a bare walk of the same project,
// into every frame, by a visitor that does nothing (the synchronisation's own walk visits the lists alone). The
// "ratio" line gives the removal over the walk, from the two taken in turn; target: within 3x.

#include "Model/Base/Library/FrameList.h"
#include "Model/Base/Project/Project.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Model::Base;

constexpr int Copies = 4000;
constexpr int FramesPerList = 12;
constexpr std::size_t Removed = 3;

// A colour and gobo wheel: filters, gobos and open frames.
FrameList* Wheel(Project& project)
{
    auto* list = new FrameList(&project, false);
    *list->Name.GetValuePointer() = u"Wheel";
    for (int i = 0; i < FramesPerList; ++i)
    {
        auto* frame = new FrameList::Frame(&project);
        if (i % 3 == 0)
        {
            auto* filter = new Filter(&project);
            *filter->Code.GetValuePointer() =
                Core::Types::String::FromUtf8(std::string("L").append(std::to_string(100 + i)));
            *filter->Color.GetValuePointer() = FilterColor(0.3f + 0.01f * float(i), 0.3f, 0.2f, 5600.0f);
            frame->FrameFilter.Set(filter, false);
        }
        else if (i % 3 == 1)
        {
            auto* gobo = new Gobo(&project);
            *gobo->Name.GetValuePointer() = Core::Types::String::FromUtf8(std::string("G").append(std::to_string(i)));
            frame->FrameGobo.Set(gobo, false);
        }
        list->Frames.AddWithoutUndo(frame);
    }
    return list;
}

class BareVisitor : public ProjectVisitor
{
public:
    BareVisitor() : ProjectVisitor(FilterAll, ScopeProject) {}
    void VisitFrameList(FrameList*) override { ++lists; }
    std::size_t lists = 0;
};

// One project for every run: the cost of a walk depends much on where its nodes lie in memory, so the runs that are
// compared walk the very same nodes.
Project& CopiesProject()
{
    static const std::unique_ptr<Project> project = [] {
        std::unique_ptr<Project> made = Project::Create(nullptr);
        FrameList* first = Wheel(*made);
        made->FrameLists.AddWithoutUndo(first);
        for (int i = 1; i < Copies; ++i)
            made->FrameLists.AddWithoutUndo(first->Clone(made.get(), true, true));
        return made;
    }();
    return *project;
}

// Walks the project with a visitor that does nothing.
void Walk(Project& project)
{
    BareVisitor visitor;
    project.Accept(visitor, false);
    benchmark::DoNotOptimize(visitor.lists);
}

// Takes the removal back outside the timed part: the undo, then a change that starts no synchronisation to drop the
// redo steps, then a walk, so that the next removal finds the caches as a walk leaves them.
void Restore(Project& project)
{
    project.GetUndo().Undo();
    project.FrameLists[0]->Make.Set(Core::Types::String(u"Maker"), true);
    Walk(project);
}

void BM_SynchronizedRemoval(benchmark::State& state)
{
    Project& project = CopiesProject();
    FrameList* source = project.FrameLists[0];
    Walk(project);
    for (auto _ : state)
    {
        source->Frames.RemoveAt(Removed);
        state.PauseTiming();
        if (project.FrameLists[Copies - 1]->Frames.GetCount() != FramesPerList - 1)
            state.SkipWithError("a copy did not follow");
        Restore(project);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Copies);
}

void BM_BareWalk(benchmark::State& state)
{
    Project& project = CopiesProject();
    Walk(project);
    for (auto _ : state)
        Walk(project);
    state.SetItemsProcessed(state.iterations() * Copies);
}

BENCHMARK(BM_SynchronizedRemoval)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareWalk)->Unit(benchmark::kMicrosecond);

template <typename F> double Microseconds(F&& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The two runs taken in turn, so that both meet the same load of the machine: the medians and their ratio.
void PrintRatio()
{
    Project& project = CopiesProject();
    std::vector<double> removals;
    std::vector<double> walks;
    for (int round = 0; round < 41; ++round)
    {
        Walk(project);
        walks.push_back(Microseconds([&] { Walk(project); }));
        removals.push_back(Microseconds([&] { project.FrameLists[0]->Frames.RemoveAt(Removed); }));
        Restore(project);
    }
    const double removal = Median(removals);
    const double walk = Median(walks);
    std::printf("removal carried into %d copies: %.0f us, bare walk: %.0f us (medians of 41 taken in turn): ratio "
                "%.2f (target within 3)\n",
                Copies - 1, removal, walk, removal / walk);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    PrintRatio();
    benchmark::Shutdown();
    return 0;
}
