# The library layers written down in ARCHITECTURE.md, held against the real
# link graph at the end of every configure.
#
# tessary_check_layers(<document>)
# Reads the document's lines of the form
#     layer <n> <name>: <library> <library> ...
# and fails when a library links a Tessary library of its own or a higher
# layer, whether for itself or only for those that link it (its
# LINK_LIBRARIES and its INTERFACE_LINK_LIBRARIES alike; a lower layer
# reaching a higher one goes through a hook instead),
# when a documented library does not exist, or when a library is in no layer
# (that last one only warns outside CI, so a library being added does not
# stop others' builds until its author writes it down).
function(tessary_check_layers document)
  file(STRINGS ${document} lines REGEX "^layer [0-9]+ [^:]*:")
  if(NOT lines)
    message(FATAL_ERROR "${document}: no layer lines found")
  endif()
  set(documented "")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^layer ([0-9]+) [^:]*:(.*)$" _ "${line}")
    set(level ${CMAKE_MATCH_1})
    string(REGEX REPLACE "[ \t]+" ";" names "${CMAKE_MATCH_2}")
    foreach(lib IN LISTS names)
      if(lib STREQUAL "")
        continue()
      endif()
      if(DEFINED _layer_${lib})
        message(FATAL_ERROR "${document}: ${lib} stands in two layers")
      endif()
      set(_layer_${lib} ${level})
      list(APPEND documented ${lib})
    endforeach()
  endforeach()

  get_property(libraries GLOBAL PROPERTY TESSARY_LIBRARIES)
  set(problems "")
  foreach(lib IN LISTS documented)
    if(NOT TARGET ${lib})
      list(APPEND problems "${lib} is documented but no folder builds it")
    endif()
  endforeach()
  foreach(lib IN LISTS libraries)
    if(NOT DEFINED _layer_${lib})
      if(DEFINED ENV{CI})
        list(APPEND problems "${lib} is in no layer of ${document}")
      else()
        message(WARNING "${lib} is in no layer of ${document} yet")
      endif()
      continue()
    endif()
    get_target_property(own ${lib} LINK_LIBRARIES)
    get_target_property(passed ${lib} INTERFACE_LINK_LIBRARIES)
    set(links "")
    foreach(entry IN LISTS own passed)
      # A link only for those that link us comes as $<LINK_ONLY:name>.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" entry "${entry}")
      if(entry AND NOT entry MATCHES "-NOTFOUND$")
        list(APPEND links ${entry})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES links)
    foreach(dep IN LISTS links)
      if(NOT DEFINED _layer_${dep})
        continue()  # Qt, system libraries, or a library not yet written down
      endif()
      if(NOT _layer_${dep} LESS _layer_${lib})
        list(APPEND problems
             "${lib} (layer ${_layer_${lib}}) links ${dep} (layer ${_layer_${dep}}): only lower layers may be linked")
      endif()
    endforeach()
  endforeach()
  if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "The library graph disagrees with ${document}:\n  ${text}")
  endif()
endfunction()
