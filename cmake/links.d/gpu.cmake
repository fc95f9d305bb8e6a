# OpenGL and EGL through libepoxy for the GPU layer (Mesa's llvmpipe draws when there is no GPU).
find_package(PkgConfig REQUIRED)
pkg_check_modules(SHOWDECK_GPU REQUIRED IMPORTED_TARGET epoxy)
showdeck_link(showdeck_platform PkgConfig::SHOWDECK_GPU)
