# Run at build time (cmake -P): writes buildinfo_gen.h, touching it only when
# its content changes so that an unchanged tree rebuilds nothing.
# Inputs: SOURCE_DIR, OUTPUT, COMPILER, ZXING_VERSION.
string(TIMESTAMP date "%Y-%m-%d %H:%M +0000" UTC)
set(commit "0000000")
set(dirty false)
find_program(GIT git)
if(GIT)
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --short=7 HEAD
                  OUTPUT_VARIABLE out RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(rc EQUAL 0 AND out MATCHES "^[0-9a-f]+$")
    string(SUBSTRING "${out}" 0 7 commit)
  endif()
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} status --porcelain --untracked-files=no
                  OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_QUIET)
  if(rc EQUAL 0 AND NOT out STREQUAL "")
    set(dirty true)
  endif()
endif()
set(content "#pragma once
#define TESSARY_BUILD_DATE \"${date}\"
#define TESSARY_BUILD_COMPILER \"${COMPILER}\"
#define TESSARY_BUILD_COMMIT \"${commit}\"
#define TESSARY_BUILD_DIRTY ${dirty}
#define TESSARY_DEP_ZXING \"${ZXING_VERSION}\"
")
# The minute-granular date alone must not force a rebuild on every build.
set(old "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
string(REGEX REPLACE "#define TESSARY_BUILD_DATE [^\n]*\n" "" old_rest "${old}")
string(REGEX REPLACE "#define TESSARY_BUILD_DATE [^\n]*\n" "" new_rest "${content}")
if(NOT old_rest STREQUAL new_rest)
  file(WRITE ${OUTPUT} "${content}")
endif()
