#include "UI/Gx/Renderer.h"

namespace UI::Gx
{

void Renderer::BeginGpuTimer(GpuTimer*) {}

void Renderer::EndGpuTimer(GpuTimer*) {}

bool Renderer::Reserved36()
{
    return false;
}

void Renderer::Reserved37() {}

void Renderer::Reserved38() {}

} // namespace UI::Gx
