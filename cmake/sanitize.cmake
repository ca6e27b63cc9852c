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
# full debug information. GCC's -fsanitize=undefined leaves out the
# conversion of a floating-point value that the integer type cannot hold
# (a model's box of 1e300 turned into an int): that check is asked for by
# name.
set(_tessary_san -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
                 -fno-omit-frame-pointer -g1)
add_compile_options(${_tessary_san})
add_link_options(-fsanitize=address,undefined,float-cast-overflow)
# Tests wait for the program's signals with generous bounds; the CTest limit
# per test program is what a build three times slower needs more of.
set(TESSARY_TEST_TIMEOUT_FACTOR 3)

# The leak suppressions, one file with a reason per entry, compiled in.
# (UBSan findings are never suppressed: with -fno-sanitize-recover they
# cannot be, and each one is ours to mend.)
include(${CMAKE_CURRENT_LIST_DIR}/sanitizer/defaults.cmake)
tessary_sanitizer_defaults(tessary_sanitizer_defaults ${PROJECT_BINARY_DIR}/generated)

# Once every folder is read: each executable gets the defaults.
include(${CMAKE_CURRENT_LIST_DIR}/linkexecutables.cmake)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR}
               CALL tessary_link_executables ${PROJECT_SOURCE_DIR} tessary_sanitizer_defaults)

# The net itself: each fault class the build claims to catch, done once by a
# sanitized program whose report is read (sanitizer/netcheck.cpp). Its
# reports go to its own standard error, not to the folder ./test.sh counts.
function(tessary_sanitizer_net_tests)
  if(NOT TESSARY_BUILD_TESTS)
    return()
  endif()
  add_executable(tessary_sanitizer_net ${PROJECT_SOURCE_DIR}/cmake/sanitizer/netcheck.cpp)
  target_link_libraries(tessary_sanitizer_net PRIVATE tessary_sanitizer_defaults)
  # The faults must stay in the program as written.
  target_compile_options(tessary_sanitizer_net PRIVATE -O0)
  foreach(pair IN ITEMS
      "heap-overflow|ERROR: AddressSanitizer: heap-buffer-overflow"
      "use-after-free|ERROR: AddressSanitizer: heap-use-after-free"
      "leak|ERROR: LeakSanitizer: detected memory leaks"
      "signed-overflow|runtime error: signed integer overflow"
      "float-cast-overflow|runtime error: 1e\\+300 is outside the range of representable values of type 'int'")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 fault)
    list(GET pair 1 report)
    add_test(NAME sanitizer_net_${fault} COMMAND tessary_sanitizer_net ${fault})
    set_tests_properties(sanitizer_net_${fault} PROPERTIES
      PASS_REGULAR_EXPRESSION "${report}"
      ENVIRONMENT "ASAN_OPTIONS=log_path=stderr;UBSAN_OPTIONS=log_path=stderr;LSAN_OPTIONS=log_path=stderr"
      TIMEOUT 60)
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL tessary_sanitizer_net_tests)
