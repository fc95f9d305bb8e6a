# Xlib with MIT-SHM (Xext), XRandR and Xcursor: the X11 backend of the window layer. XFixes lets the tests read
# back the cursor the server shows.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SHOWDECK_X11 REQUIRED IMPORTED_TARGET x11 xext xrandr xcursor xfixes)
showdeck_link(showdeck_platform PkgConfig::SHOWDECK_X11)
