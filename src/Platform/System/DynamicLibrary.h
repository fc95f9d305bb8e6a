#pragma once

#include <string>

namespace Platform::System
{

// A shared library loaded at run time. A library that is not there simply does not load; nothing is reported.
class DynamicLibrary
{
public:
    DynamicLibrary() = default;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    ~DynamicLibrary();

    // Loads the library by file name (searched the usual way) or path; false when it cannot be loaded. A library
    // already held is unloaded first.
    bool Load(const std::string& name);
    void Unload();
    bool IsLoaded() const { return handle != nullptr; }

    // The address of an exported function or object; null when it is not exported or nothing is loaded.
    void* Find(const std::string& symbol) const;

private:
    void* handle = nullptr;
};

} // namespace Platform::System
