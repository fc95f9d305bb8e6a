/*
 * Chains each value into one running state, so callers must add the same values in the same order
 * to reach the same hash.
 */
#include "Model/Wizards/Assets/BodyHash.h"

#include "Core/SuperFastHash.h"

#include <bit>
#include <cmath>

namespace Model::Wizards
{

BodyHash::BodyHash(std::int32_t typeId)
{
    Add(typeId);
}

BodyHash& BodyHash::Add(float value)
{
    // Once false it stays false, whatever finite values follow.
    finite = finite && std::isfinite(value);
    Core::SuperFastHashWord(state, std::bit_cast<std::uint32_t>(value));
    return *this;
}

BodyHash& BodyHash::Add(std::int32_t value)
{
    Core::SuperFastHashWord(state, static_cast<std::uint32_t>(value));
    return *this;
}

BodyHash& BodyHash::Add(bool value)
{
    const std::uint8_t byte = value ? 1 : 0;
    Core::SuperFastHash(state, &byte, 1);
    return *this;
}

} // namespace Model::Wizards
