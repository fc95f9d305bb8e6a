# showdeck_layer(name folder deps...)
# Makes the static library showdeck_<name> from every .cpp below <folder>; <folder>'s parent (src/) is the
# include root, so code includes "Core/Types/String.h". A layer with no sources yet is an interface library.
function(showdeck_layer name folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.cpp")
  set(target showdeck_${name})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}/src")
    target_compile_options(${target} PRIVATE ${SHOWDECK_WARNINGS})
    target_link_libraries(${target} PUBLIC ${ARGN} Threads::Threads)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${target} INTERFACE ${ARGN} Threads::Threads)
  endif()
endfunction()

# showdeck_test(name folder libs...)
# One GoogleTest executable from every .cpp below tests/<folder>, registered with CTest test by test. Test suites
# whose names begin with Gpu or Gx need an OpenGL context (Mesa's llvmpipe in CI): they carry the label gl.
function(showdeck_test name folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${SHOWDECK_WARNINGS})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${ARGN} showdeck_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 60
                       WORKING_DIRECTORY "${CMAKE_BINARY_DIR}" TEST_FILTER "-Gpu*:Gx*")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 60 LABELS gl
                       WORKING_DIRECTORY "${CMAKE_BINARY_DIR}" TEST_FILTER "Gpu*:Gx*")
endfunction()

# showdeck_link(target visibility-free libs...): links third-party libraries to a layer whether or not it has
# sources yet.
function(showdeck_link target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${target} INTERFACE ${ARGN})
  else()
    target_link_libraries(${target} PUBLIC ${ARGN})
  endif()
endfunction()
