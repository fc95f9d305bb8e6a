# zlib: the inflate and deflate streams of the core layer. libdeflate: bodies inflated in one pass from memory.
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SHOWDECK_DEFLATE REQUIRED IMPORTED_TARGET libdeflate)
showdeck_link(showdeck_core ZLIB::ZLIB PkgConfig::SHOWDECK_DEFLATE)
