# Installs the pinned ajv (package.json and package-lock.json beside this
# file) into a build folder; CTest runs it as a fixture before the tests that
# check schemas with it. Does nothing when that version is already there.
#   cmake -DSRC=<this folder> -DDEST=<folder> -P install.cmake
file(MAKE_DIRECTORY ${DEST})
file(COPY ${SRC}/package.json ${SRC}/package-lock.json DESTINATION ${DEST})
file(READ ${SRC}/package-lock.json want)
string(JSON want_v GET "${want}" packages node_modules/ajv version)
if(EXISTS ${DEST}/node_modules/ajv/package.json)
  file(READ ${DEST}/node_modules/ajv/package.json have)
  string(JSON have_v ERROR_VARIABLE none GET "${have}" version)
  if(have_v STREQUAL want_v)
    message(STATUS "ajv ${have_v} already installed")
    return()
  endif()
endif()
find_program(NPM npm REQUIRED)
execute_process(
  COMMAND ${NPM} ci --no-audit --no-fund --cache /var/tmp/tessary-npm-cache
  WORKING_DIRECTORY ${DEST}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "npm ci of ajv ${want_v} failed (${rc})")
endif()
