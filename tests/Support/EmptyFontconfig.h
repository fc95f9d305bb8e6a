#pragma once

// Points fontconfig at a configuration without fonts, so that nothing matches. Fontconfig reads its
// configuration once per process: call this first thing in a process of its own (a death-test child).

#include "Support/TemporaryFolder.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace TestSupport
{

inline bool UseFontconfigWithoutFonts(const TemporaryFolder& folder)
{
    const std::string config = folder / "fonts.conf";
    std::FILE* file = std::fopen(config.c_str(), "w");
    if (!file)
        return false;
    std::fprintf(file, "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>%s</cachedir></fontconfig>\n",
                 (folder / "cache").c_str());
    std::fclose(file);
    return ::setenv("FONTCONFIG_FILE", config.c_str(), 1) == 0;
}

} // namespace TestSupport
