/*
 * Turns a stage's constant-buffer slot into a uniform-block binding point, with one switch per
 * stage because the same slot number can mean different points: slot 1 gives Instance for vertex
 * shaders but Material for pixel shaders.
 */
#include "Platform/Gpu/DeviceContext.h"

namespace Platform::Gpu
{

std::uint32_t GetVertexUniformBinding(std::uint32_t slot)
{
    switch (slot)
    {
    case 0:
        return UniformBinding::ViewData;
    case 1:
        return UniformBinding::Instance;
    case 2:
        return UniformBinding::Material;
    case 3:
        return UniformBinding::VertexParameters1;
    case 4:
        return UniformBinding::VertexParameters2;
    default:
        return UniformBinding::None;
    }
}

std::uint32_t GetPixelUniformBinding(std::uint32_t slot)
{
    switch (slot)
    {
    case 0:
        return UniformBinding::ViewData;
    case 1:
        return UniformBinding::Material;
    // Pixel slot 2 has no case, so it yields None like any slot above 5.
    case 3:
        return UniformBinding::FragmentParameters1;
    case 4:
        return UniformBinding::FragmentParameters2;
    case 5:
        return UniformBinding::FragmentGlobal;
    default:
        return UniformBinding::None;
    }
}

} // namespace Platform::Gpu
