// A ProjectVisitor walk over a project of 100,000 objects in groups of 10 (every group and object entered,
// accepted, its children accepted and left, with the walk that tolerates removals) beside the floor of any walk:
// one virtual call per object over a std::vector of the same objects (so both reach the same memory, and the
// difference is the walk's protocol and bookkeeping). The "ratio" line gives how many times longer the visitor
// walk takes; the target is within 3x.

#include "Model/Base/Objects/Group.h"
#include "Model/Base/Objects/Object.h"
#include "Model/Base/Project/Project.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using Model::Base::Object;

constexpr int GroupCount = 10000;
constexpr int GroupSize = 10;
constexpr int ObjectCount = GroupCount * GroupSize;

class BenchObject : public Object
{
public:
    explicit BenchObject(Model::Base::Document* document) : Object(Kind::Static, true, document, 0x7D0000) {}
    Model::Base::Selectable* Clone(Model::Base::Document*) const override { return nullptr; }
};

class CountingVisitor : public Model::Base::ProjectVisitor
{
public:
    CountingVisitor() : ProjectVisitor(FilterAll, ScopeObjects) {}
    void VisitObject(Object* object) override
    {
        hidden += object->Hidden.Get() ? 1 : 0;
        ++visited;
    }

    std::uint64_t visited = 0;
    std::uint64_t hidden = 0;
};

std::unique_ptr<Model::Base::Project> MakeProject()
{
    std::unique_ptr<Model::Base::Project> project = Model::Base::Project::Create(nullptr);
    Model::Base::Document::ChangeScope change(project.get());
    for (int g = 0; g < GroupCount; ++g)
    {
        auto* group = new Model::Base::Group(project.get());
        for (int i = 0; i < GroupSize; ++i)
            group->Members.AddWithoutUndo(new BenchObject(project.get()));
        project->Objects.AddWithoutUndo(group);
    }
    return project;
}

// The visitor walk over the whole project.
std::uint64_t Walk(Model::Base::Project& project)
{
    CountingVisitor visitor;
    project.Accept(visitor, true);
    return visitor.visited + visitor.hidden;
}

// The floor: the same objects in a std::vector, each visited by the one virtual call that visits it (its Accept),
// without the walk's enter, children and leave steps, groups and list bookkeeping.
std::uint64_t CallEach(const std::vector<Object*>& objects)
{
    CountingVisitor visitor;
    for (Object* object : objects)
        object->Accept(visitor);
    return visitor.visited + visitor.hidden;
}

std::vector<Object*> ObjectsOf(Model::Base::Project& project)
{
    std::vector<Object*> objects;
    objects.reserve(ObjectCount);
    struct Collect : Model::Base::ProjectVisitor
    {
        void VisitObject(Object* object) override { objects->push_back(object); }
        std::vector<Object*>* objects = nullptr;
    } collect;
    collect.objects = &objects;
    project.Accept(collect, true);
    return objects;
}

void BM_ProjectVisitorWalk(benchmark::State& state)
{
    const std::unique_ptr<Model::Base::Project> project = MakeProject();
    for (auto _ : state)
    {
        if (Walk(*project) != ObjectCount)
            state.SkipWithError("not every object was visited");
    }
    state.SetItemsProcessed(state.iterations() * ObjectCount);
}

void BM_VirtualCallPerObject(benchmark::State& state)
{
    const std::unique_ptr<Model::Base::Project> project = MakeProject();
    const std::vector<Object*> objects = ObjectsOf(*project);
    for (auto _ : state)
    {
        if (CallEach(objects) != ObjectCount)
            state.SkipWithError("not every object was visited");
    }
    state.SetItemsProcessed(state.iterations() * ObjectCount);
}

// The ratio from one project, the two taken in turn and the quickest of each kept, so that a burst of load on
// the machine during one of them does not make the ratio.
void PrintRatio()
{
    const std::unique_ptr<Model::Base::Project> project = MakeProject();
    const std::vector<Object*> objects = ObjectsOf(*project);
    double walk = 1e300, floor = 1e300;
    std::uint64_t sink = 0;
    for (int round = 0; round < 15; ++round)
    {
        auto start = std::chrono::steady_clock::now();
        sink += Walk(*project);
        auto middle = std::chrono::steady_clock::now();
        sink += CallEach(objects);
        auto end = std::chrono::steady_clock::now();
        walk = std::min(walk, std::chrono::duration<double, std::micro>(middle - start).count());
        floor = std::min(floor, std::chrono::duration<double, std::micro>(end - middle).count());
    }
    benchmark::DoNotOptimize(sink);
    std::printf("visitor walk over %d objects in groups of %d: %.0f us; one virtual call per object over a vector: "
                "%.0f us; ratio %.2f (target within 3)\n",
                ObjectCount, GroupSize, walk, floor, walk / floor);
}

} // namespace

BENCHMARK(BM_ProjectVisitorWalk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VirtualCallPerObject)->Unit(benchmark::kMicrosecond);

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
