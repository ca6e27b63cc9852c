# What the install scripts of the tests' pinned npm packages share; they
# include this file and run with -P.

# OUT: the version of PACKAGE under DEST/node_modules, empty when absent.
function(tessary_npm_installed out dest package)
  set(version "")
  if(EXISTS ${dest}/node_modules/${package}/package.json)
    file(READ ${dest}/node_modules/${package}/package.json have)
    string(JSON version ERROR_VARIABLE none GET "${have}" version)
  endif()
  set(${out} "${version}" PARENT_SCOPE)
endfunction()

# npm ci in DEST from its package-lock.json; a failure names WHAT.
function(tessary_npm_ci dest what)
  find_program(NPM npm REQUIRED)
  execute_process(
    COMMAND ${NPM} ci --no-audit --no-fund --cache /var/tmp/tessary-npm-cache
    WORKING_DIRECTORY ${dest}
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "npm ci of ${what} failed (${rc})")
  endif()
endfunction()
