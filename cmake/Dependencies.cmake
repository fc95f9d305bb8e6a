# Third-party libraries, from the distribution's packages (see .ci/packages.d/).
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(GTest)
find_package(benchmark)
