# Run as a script (cmake -P): brings the English translation file in line with
# the sources. lupdate reads every source folder and the texts of the AI
# service presets (a JSON table, so they are written out as
# QT_TRANSLATE_NOOP lines first) and drops entries no source has any more.
#
#   MODE=update  rewrites the .ts in the tree; says how many texts still need
#                an English translation.
#   MODE=check   works on a copy and fails when the .ts in the tree differs
#                from what lupdate makes of it (a new text, a text gone, a
#                stale context) or when any text has no translation.
#
# Inputs: LUPDATE, SOURCE_DIR, TS, WORK_DIR, FOLDERS (comma-separated), PRESETS, MODE.
cmake_minimum_required(VERSION 3.25)

file(MAKE_DIRECTORY ${WORK_DIR})

# The presets' display texts: labels, hints, group labels and extra fields.
file(READ ${PRESETS} presets_json)
set(stub "// Generated from ${PRESETS}: the texts lupdate cannot read there.\n")
string(APPEND stub "#include <QtGlobal>\n")
set(texts "")
string(JSON count LENGTH "${presets_json}" presets)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  foreach(member label hint groupLabel)
    string(JSON value ERROR_VARIABLE err GET "${presets_json}" presets ${i} ${member})
    if(NOT err AND NOT value STREQUAL "" AND NOT value STREQUAL "null")
      list(APPEND texts "${value}")
    endif()
  endforeach()
  string(JSON fields ERROR_VARIABLE err LENGTH "${presets_json}" presets ${i} extraFields)
  if(NOT err AND fields GREATER 0)
    math(EXPR lastField "${fields} - 1")
    foreach(f RANGE ${lastField})
      foreach(member label placeholder)
        string(JSON value ERROR_VARIABLE err GET "${presets_json}" presets ${i} extraFields ${f} ${member})
        if(NOT err AND NOT value STREQUAL "" AND NOT value STREQUAL "null")
          list(APPEND texts "${value}")
        endif()
      endforeach()
    endforeach()
  endif()
endforeach()
list(REMOVE_DUPLICATES texts)
foreach(text IN LISTS texts)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(APPEND stub "QT_TRANSLATE_NOOP(\"tessary::aispec\", \"${text}\")\n")
endforeach()
file(WRITE ${WORK_DIR}/aispec_texts.cpp "${stub}")

set(inputs "")
string(REPLACE "," ";" FOLDERS "${FOLDERS}")
foreach(folder IN LISTS FOLDERS)
  list(APPEND inputs ${SOURCE_DIR}/${folder})
endforeach()
list(APPEND inputs ${WORK_DIR}/aispec_texts.cpp)

if(MODE STREQUAL "check")
  set(target ${WORK_DIR}/tessary_en_US.ts)
  configure_file(${TS} ${target} COPYONLY)
else()
  set(target ${TS})
endif()
execute_process(
  COMMAND ${LUPDATE} -silent -locations none -no-obsolete -I ${SOURCE_DIR} ${inputs} -ts ${target}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "lupdate failed (${rc}):\n${out}${err}")
endif()

# Texts without an English translation, by source text.
file(READ ${target} ts)
# Semicolons (in character entities) would split the list of matches.
string(REPLACE ";" "," tsForCount "${ts}")
string(REGEX MATCHALL "<source>[^<]*</source>[ \n]*<translation type=\"unfinished\">" open "${tsForCount}")
set(missing "")
foreach(entry IN LISTS open)
  string(REGEX REPLACE "<source>([^<]*)</source>.*" "\\1" source "${entry}")
  string(APPEND missing "  ${source}\n")
endforeach()
list(LENGTH open missingCount)

if(MODE STREQUAL "check")
  # Contexts and source texts are compared, not bytes: how lupdate spells
  # characters in a translation (an entity or the character) is no change.
  file(READ ${TS} before)
  set(keyPattern "<(name|source|comment)>[^<]*</(name|source|comment)>")
  string(REGEX MATCHALL "${keyPattern}" beforeKeys "${before}")
  string(REGEX MATCHALL "${keyPattern}" afterKeys "${ts}")
  set(problems "")
  if(NOT beforeKeys STREQUAL afterKeys)
    string(APPEND problems "The translation file does not follow the sources (a text was added, changed or "
                           "removed without updating it).\n")
  endif()
  if(missingCount GREATER 0)
    string(APPEND problems "${missingCount} texts have no English translation:\n${missing}")
  endif()
  if(problems)
    message(FATAL_ERROR "${problems}Update it with: cmake --build <build> --target tessary_update_translations, "
                        "then fill in the English of the new entries in ${TS}.")
  endif()
  message(STATUS "translation file up to date")
else()
  if(missingCount GREATER 0)
    message(WARNING "${missingCount} texts still need an English translation in ${TS}:\n${missing}")
  endif()
endif()
