#pragma once

// The pictures of the 3D view's round buttons and key hints: white shapes on transparent ground, which the view
// tints as it draws them. Each is a coverage function over its picture, in pixels, 0 outside the shape and 1 inside
// (values between for half-transparent parts).

#include <cstdint>
#include <functional>
#include <vector>

namespace ButtonPictures
{

struct Entry
{
    const char* name; // the embedded file's name
    std::function<float(float x, float y)> coverage;
    std::uint32_t width, height;
};

std::vector<Entry> Entries();

} // namespace ButtonPictures
