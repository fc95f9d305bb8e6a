#pragma once

#include "Core/Types/Expression.h"

namespace Showdeck::Tests
{

// Sets the process-wide unit settings for one test and restores them afterwards.
class UnitSettings
{
public:
    UnitSettings(bool imperial, char16_t decimal = u'.')
        : oldImperial(Core::Types::Expression::IsImperial()), oldDecimal(Core::Types::Expression::DecimalCharacter())
    {
        Core::Types::Expression::SetImperial(imperial);
        Core::Types::Expression::SetDecimalCharacter(decimal);
    }
    ~UnitSettings()
    {
        Core::Types::Expression::SetImperial(oldImperial);
        Core::Types::Expression::SetDecimalCharacter(oldDecimal);
    }

private:
    bool oldImperial;
    char16_t oldDecimal;
};

} // namespace Showdeck::Tests
