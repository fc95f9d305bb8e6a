#pragma once

#include "Core/ReferenceCounted.h"

#include <string>
#include <vector>

namespace Showdeck::Tests
{

// Records destruction in a shared log so that tests can see what was deleted, once, and in which order.
class Tracked : public Core::ReferenceCounted
{
public:
    Tracked(std::vector<std::string>& log, std::string name, int key = 0) : log(log), name(std::move(name)), key(key) {}
    ~Tracked() override { log.push_back(name); }

    std::vector<std::string>& log;
    std::string name;
    int key;
};

} // namespace Showdeck::Tests
