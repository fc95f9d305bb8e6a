# Video input of the platform layer: FFmpeg (formats, codecs, V4L2 devices, scaler) and libudev.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SHOWDECK_MEDIA REQUIRED IMPORTED_TARGET libavformat libavcodec libavdevice libswscale libavutil libudev)
showdeck_link(showdeck_platform PkgConfig::SHOWDECK_MEDIA)
