# Installs the pinned ajv (package.json and package-lock.json beside this
# file) into a build folder; CTest runs it as a fixture before the tests that
# check schemas with it. Does nothing when that version is already there.
#   cmake -DSRC=<this folder> -DDEST=<folder> -P install.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../npmci.cmake)
file(MAKE_DIRECTORY ${DEST})
file(COPY ${SRC}/package.json ${SRC}/package-lock.json DESTINATION ${DEST})
file(READ ${SRC}/package-lock.json want)
string(JSON want_v GET "${want}" packages node_modules/ajv version)
tessary_npm_installed(have_v ${DEST} ajv)
if(have_v STREQUAL want_v)
  message(STATUS "ajv ${have_v} already installed")
  return()
endif()
tessary_npm_ci(${DEST} "ajv ${want_v}")
