# The layer check against its fixture: the tree as it is configures; a link
# from the lowest layer up to the highest fails the configure with a message
# naming the pair, whether the link is for the library itself (PRIVATE,
# PUBLIC) or only for those that link it (INTERFACE).
#   cmake -DTESSARY_SOURCE_DIR=<tree> -DWORK=<scratch folder> -P check.cmake
foreach(link NONE PRIVATE PUBLIC INTERFACE)
  set(build ${WORK}/${link})
  file(REMOVE_RECURSE ${build})
  set(extra "")
  if(NOT link STREQUAL "NONE")
    set(extra -DLINK=${link})
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${build}
            -DTESSARY_SOURCE_DIR=${TESSARY_SOURCE_DIR} ${extra}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(link STREQUAL "NONE")
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "the downward-only fixture does not configure:\n${out}${err}")
    endif()
  elseif(status EQUAL 0)
    message(FATAL_ERROR "a ${link} link from layer 0 to layer 2 configured without complaint:\n${out}${err}")
  elseif(NOT err MATCHES "low \\(layer 0\\) links high \\(layer 2\\)")
    message(FATAL_ERROR "a ${link} link from layer 0 to layer 2 failed for another reason:\n${err}")
  else()
    message(STATUS "${link} link upward refused")
  endif()
endforeach()
