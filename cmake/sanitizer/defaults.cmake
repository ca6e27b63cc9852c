# tessary_sanitizer_defaults(<target> <generated folder>): an object library
# <target> holding the sanitizer run-time defaults (defaults.cpp) with the
# leak suppressions of lsan.supp compiled in, for the sanitizer build and the
# fuzz targets alike.
include_guard(GLOBAL)

function(tessary_sanitizer_defaults target generated)
  set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  file(READ ${dir}/lsan.supp supp)
  file(CONFIGURE OUTPUT ${generated}/sanitizer_supp.h
       CONTENT "// Generated from cmake/sanitizer/lsan.supp.\nstatic const char kTessaryLsanSupp[] = R\"supp(\n\${supp})supp\";\n")
  add_library(${target} OBJECT ${dir}/defaults.cpp)
  target_include_directories(${target} PRIVATE ${generated})
  set_property(SOURCE ${dir}/defaults.cpp APPEND PROPERTY OBJECT_DEPENDS ${dir}/lsan.supp)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${dir}/lsan.supp)
endfunction()
