#pragma once

#include <cstdint>

namespace Model::Wizards
{

// The running hash under which a part's body is shared: from the seed, one SuperFastHash fold per value with
// the previous result as the initial value (4 bytes for a float by its bits or an int32, 1 byte for a bool). It
// also notes whether every float was a finite number: a part of parameters that are not builds no geometry.
class BodyHash
{
public:
    static constexpr std::uint32_t Seed = 0x5E81C8EDu;

    explicit BodyHash(std::int32_t typeId);
    BodyHash& Add(float value);
    BodyHash& Add(std::int32_t value);
    BodyHash& Add(bool value);

    std::int32_t Get() const { return static_cast<std::int32_t>(state); }
    bool IsFinite() const { return finite; }

private:
    std::uint32_t state = Seed;
    bool finite = true;
};

} // namespace Model::Wizards
