# Little CMS: an independent reference for the colour-science tests only (the program does not link it). The
# test executables are made after this file runs, so the link is deferred to the end of the configuration.
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET GLOBAL lcms2)
function(showdeck_link_colour_references)
  foreach(tests core_tests model_tests)
    if(TARGET ${tests})
      target_link_libraries(${tests} PRIVATE PkgConfig::LCMS2)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL showdeck_link_colour_references)
