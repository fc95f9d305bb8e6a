# Image codecs of the core layer: libpng and libjpeg-turbo (its libjpeg API) for PNG and JPEG, OpenEXR 3 for the
# EXR writer.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(OpenEXR 3 REQUIRED CONFIG)
showdeck_link(showdeck_core PNG::PNG JPEG::JPEG OpenEXR::OpenEXR)
