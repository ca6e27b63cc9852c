# Installs the pinned MCP client packages (package.json and package-lock.json
# beside this file) into a build folder; CTest runs it as a fixture before
# the tests that drive tessary --mcp with them. Does nothing when those
# versions are already there.
#   cmake -DSRC=<this folder> -DDEST=<folder> -P install.cmake
file(MAKE_DIRECTORY ${DEST})
file(COPY ${SRC}/package.json ${SRC}/package-lock.json ${SRC}/mcpclient.mjs DESTINATION ${DEST})
file(READ ${SRC}/package-lock.json want)
string(JSON want_sdk GET "${want}" packages node_modules/@modelcontextprotocol/sdk version)
string(JSON want_cli GET "${want}" packages node_modules/@modelcontextprotocol/inspector-cli version)
set(have_sdk "")
set(have_cli "")
if(EXISTS ${DEST}/node_modules/@modelcontextprotocol/sdk/package.json)
  file(READ ${DEST}/node_modules/@modelcontextprotocol/sdk/package.json have)
  string(JSON have_sdk ERROR_VARIABLE none GET "${have}" version)
endif()
if(EXISTS ${DEST}/node_modules/@modelcontextprotocol/inspector-cli/package.json)
  file(READ ${DEST}/node_modules/@modelcontextprotocol/inspector-cli/package.json have)
  string(JSON have_cli ERROR_VARIABLE none GET "${have}" version)
endif()
if(have_sdk STREQUAL want_sdk AND have_cli STREQUAL want_cli)
  message(STATUS "MCP SDK ${have_sdk} and Inspector CLI ${have_cli} already installed")
  return()
endif()
find_program(NPM npm REQUIRED)
execute_process(
  COMMAND ${NPM} ci --no-audit --no-fund --cache /var/tmp/tessary-npm-cache
  WORKING_DIRECTORY ${DEST}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "npm ci of the MCP SDK ${want_sdk} failed (${rc})")
endif()
