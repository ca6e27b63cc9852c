# Installs the pinned npm packages the tests read files back with into the
# build folder. Run by CTest as a fixture before the tests that need them.
file(MAKE_DIRECTORY ${DEST})
file(COPY ${SRC}/package.json ${SRC}/package-lock.json DESTINATION ${DEST})
if(EXISTS ${DEST}/node_modules/.package-lock.json)
  file(READ ${SRC}/package-lock.json want)
  file(READ ${DEST}/node_modules/.package-lock.json have)
  string(JSON want_v GET "${want}" packages node_modules/smol-toml version)
  string(JSON have_v ERROR_VARIABLE none GET "${have}" packages node_modules/smol-toml version)
  if(want_v STREQUAL have_v)
    message(STATUS "smol-toml ${have_v} already installed")
    return()
  endif()
endif()
execute_process(
  COMMAND npm ci --no-audit --no-fund --cache /var/tmp/tessary-npm-cache
  WORKING_DIRECTORY ${DEST}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "npm ci failed (${rc})")
endif()
