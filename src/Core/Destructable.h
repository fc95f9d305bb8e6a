#pragma once

namespace Core
{

// Root of most classes: containers and reference counts delete what they own through this virtual destructor.
class Destructable
{
public:
    Destructable() = default;
    Destructable(const Destructable&) = default;
    Destructable& operator=(const Destructable&) = default;
    virtual ~Destructable() = default;
};

} // namespace Core
