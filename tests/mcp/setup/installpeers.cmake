# Installs the pinned npm packages the tests read files back with into the
# build folder. Run by CTest as a fixture before the tests that need them;
# does nothing when the same lock file was installed before.
file(MAKE_DIRECTORY ${DEST})
file(COPY ${SRC}/package.json ${SRC}/package-lock.json DESTINATION ${DEST})
file(READ ${SRC}/package-lock.json want)
if(EXISTS ${DEST}/installed-lock.json)
  file(READ ${DEST}/installed-lock.json have)
  if(want STREQUAL have)
    message(STATUS "npm peers already installed")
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
file(WRITE ${DEST}/installed-lock.json "${want}")
