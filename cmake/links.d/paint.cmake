# cairo and pango (through fontconfig): drawing and text of the window layer.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SHOWDECK_PAINT REQUIRED IMPORTED_TARGET cairo pangocairo pango fontconfig)
showdeck_link(showdeck_platform PkgConfig::SHOWDECK_PAINT)
