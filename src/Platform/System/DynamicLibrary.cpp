#include "Platform/System/DynamicLibrary.h"

#include <dlfcn.h>

namespace Platform::System
{

DynamicLibrary::~DynamicLibrary()
{
    Unload();
}

bool DynamicLibrary::Load(const std::string& name)
{
    Unload();
    if (name.empty())
        return false;
    handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle != nullptr;
}

void DynamicLibrary::Unload()
{
    if (handle != nullptr)
        dlclose(handle);
    handle = nullptr;
}

void* DynamicLibrary::Find(const std::string& symbol) const
{
    if (handle == nullptr || symbol.empty())
        return nullptr;
    return dlsym(handle, symbol.c_str());
}

} // namespace Platform::System
