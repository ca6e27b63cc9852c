# Small helpers shared by the folders' CMakeLists.txt files.

# Sources (of the current folder) that include X11 or GLib headers, also
# through a test helper header of their own, compile on their own, outside the
# unity units: those headers' macros (None, Bool, signals) break Qt code that
# would follow them in the same unit.
function(tessary_keep_foreign_apart)
  foreach(src IN LISTS ARGN)
    if(src MATCHES "\\.cpp$" AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${src})
      file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/${src} foreign REGEX "#include <(X11/|libsecret|glib)")
      file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/${src} helpers REGEX "#include \"tests/.*\\.h\"")
      foreach(helper IN LISTS helpers)
        string(REGEX REPLACE ".*#include \"(tests/.*\\.h)\".*" "\\1" helper "${helper}")
        if(NOT foreign AND EXISTS ${PROJECT_SOURCE_DIR}/${helper})
          file(STRINGS ${PROJECT_SOURCE_DIR}/${helper} foreign REGEX "#include <(X11/|libsecret|glib)")
        endif()
      endforeach()
      if(foreign)
        set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endif()
  endforeach()
endfunction()

# tessary_library(<name> SOURCES <files...> [LINKS <targets...>])
# A static library of one source folder. Includes are rooted at the
# repository, so code writes #include "core/configmanager.h".
function(tessary_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  # While several people work in one tree, a folder's list may name a file
  # that is still being written; outside CI that only warns, so the rest of
  # the tree still configures. CI insists on every file.
  set(sources "")
  foreach(src IN LISTS ARG_SOURCES)
    if(NOT IS_ABSOLUTE ${src} AND NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${src}
       AND NOT DEFINED ENV{CI})
      message(WARNING "${name}: ${src} does not exist (yet); left out")
    else()
      list(APPEND sources ${src})
    endif()
  endforeach()
  add_library(${name} STATIC ${sources})
  # Each library compiles as a few large translation units: Qt's headers are
  # then parsed a few times per library instead of once per file, which
  # roughly halves a clean build.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${TESSARY_UNITY_BUILD}
                                           UNITY_BUILD_BATCH_SIZE 12)
  tessary_keep_foreign_apart(${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  if(ARG_LINKS)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  endif()
  set_property(GLOBAL APPEND PROPERTY TESSARY_LIBRARIES ${name})
endfunction()

# A folder's test program compiles as one unit: that costs about a third of
# compiling its files one by one (the test programs of a clean build: 280
# against 890 CPU-s), and the largest unit takes some 20 s and 800 MB.
set(TESSARY_TEST_UNITY_BATCH_SIZE 0 CACHE STRING "Test files per unit of a test program (0: all in one)")

# tessary_test(<name> SOURCES <files...> [LINKS <targets...>] [LABELS <labels...>]
#              [TIMEOUT <seconds>])
# One Qt Test test, registered with CTest. The tests of a folder build into
# one program of that folder, tests_<folder> (tests/mcp/tools: tests_mcp_tools;
# the folder's CMakeLists.txt names it ${TESSARY_TESTS} after its first test),
# which runs the test its first argument names (tests/support/testmain.cpp): one
# program to scan, compile and link per area instead of one per test. Each
# test's own file (tst_<name>.cpp) registers it under its name.
# Labels name what the test needs from the test session: x11, wm, tray,
# keyring. Every test runs in a private desktop of its own
# (tests/support/session.sh: Xvfb, openbox, trayer, D-Bus, keyring, fresh
# home), so tests that grab the screen or move the pointer never see each
# other's windows while they run in parallel.
function(tessary_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LINKS;LABELS" ${ARGN})
  # As for libraries: a test whose file is still being written is left out
  # outside CI, so the rest of the tree still configures.
  foreach(src IN LISTS ARG_SOURCES)
    if(NOT IS_ABSOLUTE ${src} AND NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${src}
       AND NOT DEFINED ENV{CI})
      message(WARNING "${name}: ${src} does not exist (yet); test left out")
      return()
    endif()
  endforeach()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" folder "${folder}")
  set(program tests_${folder})
  if(NOT TARGET ${program})
    add_executable(${program})
    # The folder's test files compile as large units, as the libraries do:
    # nearly all of a test file's compile time is spent parsing headers.
    set_target_properties(${program} PROPERTIES UNITY_BUILD ${TESSARY_UNITY_BUILD}
                                                UNITY_BUILD_BATCH_SIZE ${TESSARY_TEST_UNITY_BATCH_SIZE})
    # A test class may hold a helper of its file's anonymous namespace; GCC
    # warns of that once the file is included into a unit, although each
    # test class lives in that one unit only.
    target_compile_options(${program} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    # Test code itself runs little: compiled without optimisation (the
    # libraries it links keep theirs), its units build faster.
    target_compile_options(${program} PRIVATE -O0)
    target_link_libraries(${program} PRIVATE Qt6::Test tessary_testmain tessary_testsupport)
    target_compile_definitions(${program} PRIVATE
      TESSARY_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      TESSARY_BINARY_DIR="${PROJECT_BINARY_DIR}"
      TESSARY_PROGRAM_DIR="${TESSARY_PROGRAM_DIR}")
  endif()
  # A helper source that several tests of the folder list is compiled once.
  target_sources(${program} PRIVATE ${ARG_SOURCES})
  tessary_keep_foreign_apart(${ARG_SOURCES})
  if(ARG_LINKS)
    target_link_libraries(${program} PRIVATE ${ARG_LINKS})
  endif()
  set(TESSARY_TESTS ${program} PARENT_SCOPE)
  # Once the folder's tests (also those it adds itself) are declared, the
  # long ones get their cost.
  get_directory_property(costs_deferred TESSARY_COSTS_DEFERRED)
  if(NOT costs_deferred)
    set_directory_properties(PROPERTIES TESSARY_COSTS_DEFERRED ON)
    cmake_language(DEFER CALL tessary_set_test_costs)
  endif()
  add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/support/session.sh $<TARGET_FILE:${program}> ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(TESSARY_TEST_TIMEOUT_FACTOR)
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * ${TESSARY_TEST_TIMEOUT_FACTOR}")
    # Qt Test's own bound on one test function (300 s) stretches alike (a
    # modification, which a test's own ENVIRONMENT leaves in place).
    math(EXPR function_ms "300000 * ${TESSARY_TEST_TIMEOUT_FACTOR}")
    set_tests_properties(${name} PROPERTIES ENVIRONMENT_MODIFICATION "QTEST_FUNCTION_TIMEOUT=set:${function_ms}")
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

# tessary_script_tests(<tests...>): test scripts registered with add_test get
# what tessary_test gives its programs in a slower (sanitizer) build: the
# limit stretched, and the factor as TESSARY_TEST_SLOW_FACTOR, by which the
# scripts' own waits stretch (tests/support/e2e.sh). Called after the tests'
# own properties are set.
function(tessary_script_tests)
  if(NOT TESSARY_TEST_TIMEOUT_FACTOR)
    return()
  endif()
  foreach(test IN LISTS ARGN)
    get_test_property(${test} TIMEOUT timeout)
    if(timeout)
      math(EXPR timeout "${timeout} * ${TESSARY_TEST_TIMEOUT_FACTOR}")
      set_tests_properties(${test} PROPERTIES TIMEOUT ${timeout})
    endif()
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT TESSARY_TEST_SLOW_FACTOR=${TESSARY_TEST_TIMEOUT_FACTOR})
  endforeach()
endfunction()

# The costs of this folder's tests that TESSARY_LONG_TESTS lists (pairs of
# name and seconds): ctest starts the costly ones first.
function(tessary_set_test_costs)
  set(pairs ${TESSARY_LONG_TESTS})
  while(pairs)
    list(POP_FRONT pairs test seconds)
    if(TEST ${test})
      set_tests_properties(${test} PROPERTIES COST ${seconds})
    endif()
  endwhile()
endfunction()

# tessary_program(<target>): one of the programs users run or the program
# starts: built into the program folder and installed into bin.
function(tessary_program target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TESSARY_PROGRAM_DIR})
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
