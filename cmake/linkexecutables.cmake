# tessary_link_executables(<dir> <lib>)
# Links every executable defined in <dir> and the folders below it to <lib>:
# a library each program of a tree needs (the benchmarks' support, the
# sanitizer run-time defaults) without every CMakeLists.txt naming it.
# Call it once the folders are read (after add_subdirectory, or deferred).
include_guard(GLOBAL)

function(tessary_link_executables dir lib)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_link_libraries(${t} PRIVATE ${lib})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d IN LISTS subdirs)
    tessary_link_executables(${d} ${lib})
  endforeach()
endfunction()
