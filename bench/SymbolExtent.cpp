// What a plot redraw asks of its symbols: for each of 10,000 symbols in a top plot view, its extent and its
// label's extent (the label measured with the renderers' 128-pixel font at scale 1/128), beside the floor of that
// work, the plot symbols' own GetBounds under the same placements. Every symbol shows the power bolt (19 points)
// with its unit number, and every other one an annotation text; the "with coordinates" run adds the coordinate
// line to every label. The "ratio" lines give how many times longer the extents take; the target is within 2x
// for the labels without coordinates.

#include "Core/Types/Composite/Extent.h"
#include "Core/Types/Composite/Matrix4f.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Objects/Symbol.h"
#include "Model/Plots/PlotStyle.h"
#include "Model/Plots/PlotSymbol.h"
#include "UI/Support/Primitives/PrimitiveFont.h"
#include "UI/Support/Primitives/PrimitiveFontTextMetrics.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using Core::Types::String;
using Core::Types::Composite::Extent;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector2f;
using Model::Base::Symbol;
using Model::Plots::PlotSymbol;

constexpr int SymbolCount = 10000;

// The built-in power bolt: its outline as one polyline and its fill as four triangles.
Core::Types::Ref<PlotSymbol> PowerBolt()
{
    const Vector2f corners[] = {{0.05f, -0.25f}, {-0.08f, 0.03f}, {-0.01f, 0.03f},
                                {-0.05f, 0.25f}, {0.08f, -0.05f}, {0.01f, -0.05f}};
    Core::Types::Ref<PlotSymbol> symbol(new PlotSymbol(0, String(u"Power Bolt")));
    auto* outline = new PlotSymbol::Shape;
    outline->Type = PlotSymbol::Shape::Polyline;
    for (const int i : {0, 1, 2, 3, 4, 5, 0})
        outline->Vectors.Append(&corners[i], 1);
    symbol->AddShape(outline);
    for (const auto& triangle : {std::array<int, 3>{5, 0, 1}, {5, 1, 2}, {5, 2, 3}, {3, 4, 5}})
    {
        auto* fill = new PlotSymbol::Shape;
        for (const int i : triangle)
            fill->Vectors.Append(&corners[i], 1);
        symbol->AddShape(fill);
    }
    symbol->Update();
    return symbol;
}

struct Scene
{
    explicit Scene(bool coordinates)
    {
        project = Model::Base::Project::Create(nullptr);
        style = std::make_unique<Model::Plots::PlotStyle>(project.get());
        font = UI::Support::PrimitiveFont::Create(String(u"Verdana"), 128, false, false);
        metrics = std::make_unique<Model::Base::PrimitiveFontTextMetrics>(font, 1.0f / 128.0f);
        const Core::Types::Ref<PlotSymbol> bolt = PowerBolt();
        Model::Base::Document::ChangeScope change(project.get());
        for (int i = 0; i < SymbolCount; ++i)
        {
            auto* symbol = new Symbol(project.get());
            const float x = static_cast<float>(i % 100) * 0.5f - 25.0f;
            const float z = static_cast<float>(i / 100) * 0.5f - 25.0f;
            *symbol->Transformation.GetValuePointer() = Matrix4f::Translation(x, 6.5f, z);
            *symbol->PlotSymbol.GetValuePointer() = bolt;
            *symbol->Unit.GetValuePointer() = String(u"{0}").Format(i + 1);
            if (i % 2 == 0)
                *symbol->Annotation.GetValuePointer() = String(u"Spare");
            *symbol->ShowCoordinate.GetValuePointer() = coordinates;
            project->Objects.AddWithoutUndo(symbol);
            symbols.push_back(symbol);
            // The floor's matrix: the one the extent lays the symbol with.
            placements.push_back(Matrix4f::Translation(x, 6.5f, z) * Matrix4f::RotationX(1.5707964f));
        }
    }

    bool HasFont() const { return static_cast<bool>(font); }

    // The extents of the symbols and their labels, as a plot redraw asks them.
    Extent Extents() const
    {
        Extent all;
        for (const Symbol* symbol : symbols)
        {
            all.Include(symbol->GetExtent(0, Matrix4f::Identity, Symbol::ModePlot, 0, style.get(), metrics.get()));
            all.Include(
                symbol->GetAnnotation()->GetExtent(0, Matrix4f::Identity, Symbol::ModePlot, 0, style.get(), metrics.get()));
        }
        return all;
    }

    // The floor: the plot symbols' boxes alone.
    Extent Bounds() const
    {
        Extent all;
        for (std::size_t i = 0; i < symbols.size(); ++i)
            all.Include(symbols[i]->PlotSymbol.Get()->GetBounds(0.0f, placements[i]));
        return all;
    }

    std::unique_ptr<Model::Base::Project> project;
    std::unique_ptr<Model::Plots::PlotStyle> style;
    Core::Types::Ref<UI::Support::PrimitiveFont> font;
    std::unique_ptr<Model::Base::PrimitiveFontTextMetrics> metrics;
    std::vector<Symbol*> symbols;
    std::vector<Matrix4f> placements;
};

void BM_SymbolAndLabelExtents(benchmark::State& state)
{
    const Scene scene(state.range(0) != 0);
    if (!scene.HasFont())
    {
        state.SkipWithError("no font to measure labels with");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.Extents());
    state.SetItemsProcessed(state.iterations() * SymbolCount);
}

void BM_PlotSymbolBounds(benchmark::State& state)
{
    const Scene scene(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.Bounds());
    state.SetItemsProcessed(state.iterations() * SymbolCount);
}

// The ratio from one scene, the two taken in turn and the quickest of each kept, so that a burst of load on the
// machine during one of them does not make the ratio.
void PrintRatio(bool coordinates)
{
    const Scene scene(coordinates);
    if (!scene.HasFont())
    {
        std::printf("symbol extents: no font to measure labels with\n");
        return;
    }
    double extents = 1e300, bounds = 1e300;
    float sink = 0.0f;
    for (int round = 0; round < 51; ++round)
    {
        const auto start = std::chrono::steady_clock::now();
        sink += scene.Extents().Max.x;
        const auto middle = std::chrono::steady_clock::now();
        sink += scene.Bounds().Max.x;
        const auto end = std::chrono::steady_clock::now();
        extents = std::min(extents, std::chrono::duration<double, std::micro>(middle - start).count());
        bounds = std::min(bounds, std::chrono::duration<double, std::micro>(end - middle).count());
    }
    benchmark::DoNotOptimize(sink);
    std::printf("%d symbols in a top plot view%s: extents and label extents %.0f us; plot symbol bounds alone "
                "%.0f us; ratio %.2f%s\n",
                SymbolCount, coordinates ? " with coordinates" : "", extents, bounds, extents / bounds,
                coordinates ? "" : " (target within 2)");
}

} // namespace

BENCHMARK(BM_SymbolAndLabelExtents)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlotSymbolBounds)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    PrintRatio(false);
    PrintRatio(true);
    benchmark::Shutdown();
    return 0;
}
