# zlib: the inflate and deflate streams of the core layer.
find_package(ZLIB REQUIRED)
showdeck_link(showdeck_core ZLIB::ZLIB)
