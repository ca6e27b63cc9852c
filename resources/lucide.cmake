# Build step: takes the Lucide icons named in the icon table out of the pinned
# lucide-static package. The package is fetched once per build folder with npm
# and checked against its pinned SHA-512 before anything is taken from it.
#
#   cmake -DTABLE=<iconkinds.def> -DWORK_DIR=<dir> -DOUT_DIR=<dir> -DNPM=<npm>
#         -DVERSION=<version> -DSHA512=<hex> -P lucide.cmake

cmake_minimum_required(VERSION 3.25)

set(tgz "${WORK_DIR}/lucide-static-${VERSION}.tgz")
file(MAKE_DIRECTORY "${WORK_DIR}" "${OUT_DIR}")

if(EXISTS "${tgz}")
  file(SHA512 "${tgz}" have)
  if(NOT have STREQUAL SHA512)
    message(STATUS "lucide-static: ${tgz} does not match its pinned SHA-512; fetching it again")
    file(REMOVE "${tgz}")
  endif()
endif()

if(NOT EXISTS "${tgz}")
  if(NOT NPM OR NOT EXISTS "${NPM}")
    message(FATAL_ERROR "lucide-static ${VERSION}: npm is needed to fetch the icon package "
                        "(scripts/deps.sh installs it)")
  endif()
  execute_process(
    COMMAND "${NPM}" pack "lucide-static@${VERSION}" --silent
    WORKING_DIRECTORY "${WORK_DIR}"
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT EXISTS "${tgz}")
    file(REMOVE "${tgz}")
    message(FATAL_ERROR "lucide-static ${VERSION}: npm pack failed (${rc}): ${err}")
  endif()
  file(SHA512 "${tgz}" have)
  if(NOT have STREQUAL SHA512)
    file(REMOVE "${tgz}")
    message(FATAL_ERROR "lucide-static ${VERSION}: the downloaded package does not match its "
                        "pinned SHA-512 (got ${have})")
  endif()
endif()

set(extract "${WORK_DIR}/extract")
file(REMOVE_RECURSE "${extract}")
file(ARCHIVE_EXTRACT INPUT "${tgz}" DESTINATION "${extract}" PATTERNS "package/icons/*")

file(STRINGS "${TABLE}" rows REGEX "^TX_ICON\\([A-Za-z]+, [0-9]+, Lucide, \"[a-z0-9-]+\"\\)")
set(names "")
foreach(row IN LISTS rows)
  string(REGEX REPLACE ".*Lucide, \"([a-z0-9-]+)\".*" "\\1" name "${row}")
  list(APPEND names "${name}")
endforeach()
list(REMOVE_DUPLICATES names)

# Drawn with a thinner stroke than the rest of the set.
set(thin arrow-right circle-check-big download upload)

set(missing "")
foreach(name IN LISTS names)
  set(src "${extract}/package/icons/${name}.svg")
  if(NOT EXISTS "${src}")
    list(APPEND missing "${name}")
    continue()
  endif()
  file(READ "${src}" svg)
  if(name IN_LIST thin)
    string(FIND "${svg}" "stroke-width=\"2\"" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "lucide-static ${VERSION}: ${name}.svg has no stroke width 2 to thin")
    endif()
    string(REPLACE "stroke-width=\"2\"" "stroke-width=\"1.75\"" svg "${svg}")
  endif()
  file(WRITE "${OUT_DIR}/${name}.svg" "${svg}")
endforeach()
file(REMOVE_RECURSE "${extract}")

if(missing)
  list(JOIN missing ", " missing)
  message(FATAL_ERROR "lucide-static ${VERSION} lacks icons the icon table names: ${missing}")
endif()
