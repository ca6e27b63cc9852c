# -DTESSARY_SANITIZE=ON: every program and test built with AddressSanitizer
# (LeakSanitizer included) and UndefinedBehaviorSanitizer. A finding stops
# the program at once; the run-time defaults are linked into each executable
# (sanitizer/defaults.cpp), so programs that tests start with a bare
# environment stop as well. ./test.sh --sanitize builds and runs it all.
option(TESSARY_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(NOT TESSARY_SANITIZE)
  return()
endif()

# Line tables only (-g1): reports give file and line without the cost of
# full debug information.
set(_tessary_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g1)
add_compile_options(${_tessary_san})
add_link_options(-fsanitize=address,undefined)
# Tests wait for the program's signals with generous bounds; the CTest limit
# per test program is what a build three times slower needs more of.
set(TESSARY_TEST_TIMEOUT_FACTOR 3)

# The leak suppressions, one file with a reason per entry, compiled in.
# (UBSan findings are never suppressed: with -fno-sanitize-recover they
# cannot be, and each one is ours to mend.)
file(READ ${CMAKE_CURRENT_LIST_DIR}/sanitizer/lsan.supp _tessary_lsan)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/sanitizer_supp.h
     CONTENT "// Generated from cmake/sanitizer/lsan.supp.\nstatic const char kTessaryLsanSupp[] = R\"supp(\n\${_tessary_lsan})supp\";\n")
add_library(tessary_sanitizer_defaults OBJECT ${CMAKE_CURRENT_LIST_DIR}/sanitizer/defaults.cpp)
target_include_directories(tessary_sanitizer_defaults PRIVATE ${PROJECT_BINARY_DIR}/generated)
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/sanitizer/defaults.cpp
             APPEND PROPERTY OBJECT_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/sanitizer/lsan.supp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_LIST_DIR}/sanitizer/lsan.supp)

# Once every folder is read: each executable gets the defaults.
include(${CMAKE_CURRENT_LIST_DIR}/linkexecutables.cmake)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR}
               CALL tessary_link_executables ${PROJECT_SOURCE_DIR} tessary_sanitizer_defaults)
