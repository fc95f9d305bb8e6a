#pragma once

#include "Picture.h"

#include <string>

namespace Assets
{

// Writes the picture as an 8-bit RGB PNG (libpng, best compression, no time stamp, so equal pictures give equal
// files); false when the file cannot be written.
bool WritePng(const Picture& picture, const std::string& path);

} // namespace Assets
