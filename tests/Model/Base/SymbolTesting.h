#pragma once

// Plot symbols built in memory for the symbol tests, a symbol that records what it is told, and the check of a
// box.

#include "Core/Types/Composite/Extent.h"
#include "Core/Types/Composite/Vector.h"
#include "Core/Types/Ref.h"
#include "Model/Base/Objects/Symbol.h"
#include "Model/Plots/PlotSymbol.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace SymbolTesting
{

using Model::Plots::PlotSymbol;

struct ShapeData
{
    std::int32_t type;
    std::vector<Core::Types::Composite::Vector2f> points;
};

// A symbol of those shapes, updated.
inline Core::Types::Ref<PlotSymbol> MakePlotSymbol(const std::vector<ShapeData>& shapes,
                                                   bool showInstrumentNumber = false)
{
    Core::Types::Ref<PlotSymbol> symbol(new PlotSymbol(0, Core::Types::String(u"Test")));
    for (const ShapeData& data : shapes)
    {
        auto* shape = new PlotSymbol::Shape;
        shape->Type = data.type;
        for (const auto& point : data.points)
            shape->Vectors.Append(&point, 1);
        symbol->AddShape(shape);
    }
    symbol->FixtureShowInstrumentNumber = showInstrumentNumber;
    symbol->Update();
    return symbol;
}

inline void ExpectBox(const Core::Types::Composite::Extent& box, Core::Types::Composite::Vector3f min,
                      Core::Types::Composite::Vector3f max, const std::string& what)
{
    ASSERT_TRUE(box.Valid) << what;
    EXPECT_NEAR(box.Min.x, min.x, 1e-5f) << what;
    EXPECT_NEAR(box.Min.y, min.y, 1e-5f) << what;
    EXPECT_NEAR(box.Min.z, min.z, 1e-5f) << what;
    EXPECT_NEAR(box.Max.x, max.x, 1e-5f) << what;
    EXPECT_NEAR(box.Max.y, max.y, 1e-5f) << what;
    EXPECT_NEAR(box.Max.z, max.z, 1e-5f) << what;
}

// A symbol that keeps the codes of its notifications.
class RecordingSymbol : public Model::Base::Symbol
{
public:
    using Symbol::Symbol;
    void Notify(const Model::Base::Change& change) override
    {
        codes.push_back(change.code);
        Symbol::Notify(change);
    }
    std::vector<std::uint32_t> Take() { return std::exchange(codes, {}); }

    std::vector<std::uint32_t> codes;
};

} // namespace SymbolTesting
