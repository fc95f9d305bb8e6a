#pragma once

// Plot symbols built in memory for the symbol tests, and a symbol that records what it is told.

#include "Core/Types/Composite/Vector.h"
#include "Core/Types/Ref.h"
#include "Model/Base/Symbol.h"
#include "Model/Plots/PlotSymbol.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace SymbolTesting
{

using Model::Plots::PlotSymbol;

struct ShapeSpec
{
    std::int32_t type;
    std::vector<Core::Types::Composite::Vector2f> points;
};

// A symbol of those shapes, updated.
inline Core::Types::Ref<PlotSymbol> MakePlotSymbol(const std::vector<ShapeSpec>& shapes,
                                                   bool showInstrumentNumber = false)
{
    Core::Types::Ref<PlotSymbol> symbol(new PlotSymbol(0, Core::Types::String(u"Test")));
    for (const ShapeSpec& spec : shapes)
    {
        auto* shape = new PlotSymbol::Shape;
        shape->Type = spec.type;
        for (const auto& point : spec.points)
            shape->Vectors.Append(&point, 1);
        symbol->AddShape(shape);
    }
    symbol->FixtureShowInstrumentNumber = showInstrumentNumber;
    symbol->Update();
    return symbol;
}

// A symbol that keeps the codes of its notifications.
class RecordingSymbol : public Model::Base::Symbol
{
public:
    using Symbol::Symbol;
    void Notify(std::uint32_t code, bool recorded, bool undoRedo, bool fireTriggers) override
    {
        codes.push_back(code);
        Symbol::Notify(code, recorded, undoRedo, fireTriggers);
    }
    std::vector<std::uint32_t> Take() { return std::exchange(codes, {}); }

    std::vector<std::uint32_t> codes;
};

} // namespace SymbolTesting
