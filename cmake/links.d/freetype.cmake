# FreeType (faces found through fontconfig): the non-antialiased glyphs of the in-view text's glyph strips.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SHOWDECK_FREETYPE REQUIRED IMPORTED_TARGET freetype2 fontconfig)
showdeck_link(showdeck_platform PkgConfig::SHOWDECK_FREETYPE)
