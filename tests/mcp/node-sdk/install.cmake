# Installs the pinned MCP client packages (package.json and package-lock.json
# beside this file) into a build folder; CTest runs it as a fixture before
# the tests that drive tessary --mcp with them. Does nothing when those
# versions are already there.
#   cmake -DSRC=<this folder> -DDEST=<folder> -P install.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../support/npmci.cmake)
file(MAKE_DIRECTORY ${DEST})
file(COPY ${SRC}/package.json ${SRC}/package-lock.json ${SRC}/mcpclient.mjs DESTINATION ${DEST})
file(READ ${SRC}/package-lock.json want)
string(JSON want_sdk GET "${want}" packages node_modules/@modelcontextprotocol/sdk version)
string(JSON want_cli GET "${want}" packages node_modules/@modelcontextprotocol/inspector-cli version)
tessary_npm_installed(have_sdk ${DEST} @modelcontextprotocol/sdk)
tessary_npm_installed(have_cli ${DEST} @modelcontextprotocol/inspector-cli)
if(have_sdk STREQUAL want_sdk AND have_cli STREQUAL want_cli)
  message(STATUS "MCP SDK ${have_sdk} and Inspector CLI ${have_cli} already installed")
  return()
endif()
tessary_npm_ci(${DEST} "the MCP SDK ${want_sdk}")
