#include "Model/RealTime/MechanicalState.h"

#include <algorithm>

namespace Model::RealTime
{

using Core::Types::AcesCgColor;

namespace
{
// The screen blend 1 - (1 - a)(1 - b) = a + b - ab of two levels. Mixed cells can be brighter than 1 (a bright
// white, every emitter at full); what lies above full adds up, so the blend of two lights is never darker than
// either of them (the plain formula gives 0 for 2 and 2).
float Screen(float a, float b)
{
    return a + b - std::min(a, 1.0f) * std::min(b, 1.0f);
}

float SumToOne(float a, float b)
{
    return std::min(a + b, 1.0f);
}

float CombineStrobe(float a, float b)
{
    if (a == MechanicalState::StrobeClosed || b == MechanicalState::StrobeClosed)
        return MechanicalState::StrobeClosed;
    return std::max(a, b);
}
} // namespace

void MechanicalState::Combine(const MechanicalState& other)
{
    const std::size_t cellCount = std::min(Cells.size(), other.Cells.size());
    for (std::size_t index = 0; index < cellCount; ++index)
    {
        CellState& cell = Cells[index];
        const CellState& theirs = other.Cells[index];
        cell.Output.red = Screen(cell.Output.red, theirs.Output.red);
        cell.Output.green = Screen(cell.Output.green, theirs.Output.green);
        cell.Output.blue = Screen(cell.Output.blue, theirs.Output.blue);
        cell.Closure = std::max(cell.Closure, theirs.Closure);
        cell.Strobe = CombineStrobe(cell.Strobe, theirs.Strobe);
    }
    Blinder = std::max(Blinder, other.Blinder);
    Zoom = std::max(Zoom, other.Zoom);
    Focus = std::max(Focus, other.Focus);
    Iris = std::max(Iris, other.Iris);
    Blackout = std::max(Blackout, other.Blackout);
    Reduction = std::max(Reduction, other.Reduction);
    for (int blade = 0; blade < 4; ++blade)
    {
        if (other.Blades[blade].Position > Blades[blade].Position)
            Blades[blade] = other.Blades[blade];
    }
    Frost = SumToOne(Frost, other.Frost);
    Cyan = SumToOne(Cyan, other.Cyan);
    Magenta = SumToOne(Magenta, other.Magenta);
    Yellow = SumToOne(Yellow, other.Yellow);
    Warm = SumToOne(Warm, other.Warm);
    Cold = SumToOne(Cold, other.Cold);
}

AcesCgColor MechanicalState::GetCellColor(std::uint32_t cell, bool firstSource, const AcesCgColor (&flagColors)[5],
                                          bool invert) const
{
    if (cell >= Cells.size())
        return AcesCgColor{};
    const float open = 1.0f - Cells[cell].Closure;
    if (!firstSource)
        return AcesCgColor{open, open, open};
    if (Blackout == 1.0f)
        return AcesCgColor{};
    const float level = open * (1.0f - Reduction);
    AcesCgColor colour{level, level, level};
    // Flag by flag, written out: this runs for every lit fixture on every pass.
    auto pass = [&](float amount, const AcesCgColor& flag) {
        const float filteredWeight = invert ? 1.0f - amount : amount;
        // A flag without weight leaves the colour as it is, as the blend would, without its work.
        if (filteredWeight == 0.0f)
            return;
        const float plainWeight = 1.0f - filteredWeight;
        colour.red = filteredWeight * colour.red * flag.red + plainWeight * colour.red;
        colour.green = filteredWeight * colour.green * flag.green + plainWeight * colour.green;
        colour.blue = filteredWeight * colour.blue * flag.blue + plainWeight * colour.blue;
    };
    pass(Cyan, flagColors[0]);
    pass(Magenta, flagColors[1]);
    pass(Yellow, flagColors[2]);
    pass(Warm, flagColors[3]);
    pass(Cold, flagColors[4]);
    return colour;
}

} // namespace Model::RealTime
