// The selection operations against the plain walk they are built on, each in the same run: "select all by layer"
// over 50,000 objects in 500 groups on 10 layers (one object selected; the operation collects its layer in one
// walk and selects the 5,000 objects on it in a second, bringing the groups in line on the way out) beside a
// visitor walk that counts the objects on that layer; and the truss adjacency search over 2,000 trusses joined
// end to end in a row (the first selected, so the search reaches every other through the chain) beside a visitor
// walk that counts the trusses. The lines at the end give the medians of alternating rounds and the ratios; the
// targets are within 3x for the layer selection and under 100 ms for the adjacency.

#include "Model/Operations/SelectionOperations.h"
#include "AlternatingRounds.h"
#include "Model/Base/Geometry/BodyModel.h"
#include "Model/Base/Objects/Group.h"
#include "Model/Base/Settings/Layer.h"
#include "Model/Base/Objects/Object.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Selection/Selection.h"
#include "Model/Base/Objects/Truss.h"
#include "Model/Operations/ObjectLocator.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using Model::Base::Object;

constexpr int GroupCount = 500;
constexpr int GroupSize = 100;
constexpr int ObjectCount = GroupCount * GroupSize;
constexpr int LayerCount = 10;
constexpr int TrussCount = 2000;

class BenchObject : public Object
{
public:
    explicit BenchObject(Model::Base::Document* document) : Object(Kind::Static, true, document, 0x7D0000) {}
    Model::Base::Selectable* Clone(Model::Base::Document*) const override { return nullptr; }
};

struct LayeredVenue
{
    LayeredVenue()
    {
        Model::Base::Document::ChangeScope change(project.get());
        for (int l = 0; l < LayerCount; ++l)
        {
            layers.push_back(new Model::Base::Layer(project.get()));
            project->Layers.AddWithoutUndo(layers.back());
        }
        for (int g = 0; g < GroupCount; ++g)
        {
            auto* group = new Model::Base::Group(project.get());
            for (int i = 0; i < GroupSize; ++i)
            {
                auto* object = new BenchObject(project.get());
                object->Layer.Set(layers[std::size_t((g * GroupSize + i) % LayerCount)], false);
                group->Members.AddWithoutUndo(object);
                if (!first)
                    first = object;
            }
            project->Objects.AddWithoutUndo(group);
        }
    }
    void Reset()
    {
        selection.Clear();
        selection.SelectNode(first, true);
    }

    std::unique_ptr<Model::Base::Project> project = Model::Base::Project::Create(nullptr);
    Model::Base::Selection selection{*project};
    std::vector<Model::Base::Layer*> layers;
    Object* first = nullptr;
};

struct TrussRow
{
    TrussRow()
    {
        Model::Base::Document::ChangeScope change(project.get());
        Core::Types::Composite::Vector3f span;
        for (int i = 0; i < TrussCount; ++i)
        {
            Model::Base::Truss* truss = Model::Base::Truss::Create(project.get());
            truss->Type.Set(Model::Base::Truss::TypeRectangularSection, false);
            *truss->Transformation.GetValuePointer() = Core::Types::Composite::Matrix4f::Translation(span * float(i));
            project->Objects.AddWithoutUndo(truss);
            if (i == 0)
            {
                first = truss;
                const auto& points = Model::Operations::GetTrussModel(*truss)->GetAssemblyPoints();
                span = points[1].Position - points[0].Position;
            }
        }
    }
    void Reset()
    {
        selection.Clear();
        first->SetSelected(true);
    }

    std::unique_ptr<Model::Base::Project> project = Model::Base::Project::Create(nullptr);
    Model::Base::Selection selection{*project};
    Model::Base::Truss* first = nullptr;
};

// Counts the objects on one layer, or the trusses.
class CountingVisitor : public Model::Base::ProjectVisitor
{
public:
    explicit CountingVisitor(const Model::Base::Layer* layer)
        : ProjectVisitor(FilterAll, ScopeObjectsAndViews), layer(layer)
    {
    }
    void VisitObject(Object* object) override { count += layer && object->Layer.Get() == layer ? 1 : 0; }
    void VisitTruss(Model::Base::Truss*) override { ++count; }

    const Model::Base::Layer* layer;
    std::uint64_t count = 0;
};

std::uint64_t CountOnLayer(LayeredVenue& venue)
{
    CountingVisitor visitor(venue.layers[0]);
    venue.project->Accept(visitor, true);
    return visitor.count;
}

std::uint64_t CountTrusses(TrussRow& row)
{
    CountingVisitor visitor(nullptr);
    row.project->Accept(visitor, true);
    return visitor.count;
}

std::uint64_t CountSelected(Model::Base::Project& project)
{
    Model::Base::Selection::ExistsVisitor visitor(Model::Base::ProjectVisitor::FilterAll,
                                                  Model::Base::ProjectVisitor::ScopeObjects);
    project.Accept(visitor, true);
    return std::uint64_t(visitor.selectedCount);
}

void BM_SelectByLayer(benchmark::State& state)
{
    LayeredVenue venue;
    for (auto _ : state)
    {
        state.PauseTiming();
        venue.Reset();
        state.ResumeTiming();
        Model::Operations::SelectByLayerOperation::Execute(*venue.project);
    }
    // Every object of the layer and nothing else: each group holds objects of every layer, so none is selected.
    if (CountSelected(*venue.project) != ObjectCount / LayerCount)
        state.SkipWithError("the layer was not selected");
    state.SetItemsProcessed(state.iterations() * ObjectCount);
}

void BM_CountOnLayerWalk(benchmark::State& state)
{
    LayeredVenue venue;
    for (auto _ : state)
    {
        if (CountOnLayer(venue) != ObjectCount / LayerCount)
            state.SkipWithError("wrong count");
    }
    state.SetItemsProcessed(state.iterations() * ObjectCount);
}

void BM_SelectAdjacentTrusses(benchmark::State& state)
{
    TrussRow row;
    for (auto _ : state)
    {
        state.PauseTiming();
        row.Reset();
        state.ResumeTiming();
        Model::Operations::SelectAdjacentTrussOperation::Execute(*row.project);
    }
    if (CountSelected(*row.project) != TrussCount)
        state.SkipWithError("the row was not reached");
    state.SetItemsProcessed(state.iterations() * TrussCount);
}

void BM_CountTrussesWalk(benchmark::State& state)
{
    TrussRow row;
    for (auto _ : state)
    {
        if (CountTrusses(row) != TrussCount)
            state.SkipWithError("wrong count");
    }
    state.SetItemsProcessed(state.iterations() * TrussCount);
}

void PrintRatios()
{
    {
        LayeredVenue venue;
        std::uint64_t sink = 0;
        const RoundMedians m = MedianOfPreparedAlternatingRounds(
            15, [&] { venue.Reset(); }, [&] { Model::Operations::SelectByLayerOperation::Execute(*venue.project); },
            [&] { sink += CountOnLayer(venue); });
        benchmark::DoNotOptimize(sink);
        std::printf("select all by layer over %d objects in %d groups: %.2f ms; counting walk: %.2f ms; ratio %.2f "
                    "(target within 3)\n",
                    ObjectCount, GroupCount, m.first * 1e3, m.second * 1e3, m.first / m.second);
    }
    {
        TrussRow row;
        std::uint64_t sink = 0;
        const RoundMedians m = MedianOfPreparedAlternatingRounds(
            7, [&] { row.Reset(); }, [&] { Model::Operations::SelectAdjacentTrussOperation::Execute(*row.project); },
            [&] { sink += CountTrusses(row); });
        benchmark::DoNotOptimize(sink);
        std::printf("truss adjacency over %d trusses in a row: %.2f ms (target under 100); counting walk: %.3f ms; "
                    "ratio %.1f\n",
                    TrussCount, m.first * 1e3, m.second * 1e3, m.first / m.second);
    }
}

} // namespace

BENCHMARK(BM_SelectByLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountOnLayerWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectAdjacentTrusses)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountTrussesWalk)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    PrintRatios();
    benchmark::Shutdown();
    return 0;
}
