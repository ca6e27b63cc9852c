# Build step for the tests: the real gifski from the pinned npm package
# "gifski", whose Linux binary (bin/debian/gifski) runs on Debian 12 x86-64.
# Fetched once per build folder with npm, checked against its pinned SHA-512,
# and put at OUT (the tests that need it add its folder to their PATH).
#
#   cmake -DNPM=<npm> -DWORK_DIR=<dir> -DOUT=<file> -DVERSION=<v> -DSHA512=<hex>
#         [-DNPM_CACHE=<dir>] -P gifski.cmake

cmake_minimum_required(VERSION 3.25)

set(tgz "${WORK_DIR}/gifski-${VERSION}.tgz")
file(MAKE_DIRECTORY "${WORK_DIR}")

if(EXISTS "${tgz}")
  file(SHA512 "${tgz}" have)
  if(NOT have STREQUAL SHA512)
    file(REMOVE "${tgz}")
  endif()
endif()

if(NOT EXISTS "${tgz}")
  if(NOT NPM OR NOT EXISTS "${NPM}")
    message(FATAL_ERROR "gifski ${VERSION}: npm is needed to fetch it for the tests "
                        "(scripts/deps.sh installs it)")
  endif()
  set(cache_args "")
  if(NPM_CACHE)
    set(cache_args --cache "${NPM_CACHE}")
  endif()
  execute_process(
    COMMAND "${NPM}" pack "gifski@${VERSION}" --silent ${cache_args}
    WORKING_DIRECTORY "${WORK_DIR}"
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT EXISTS "${tgz}")
    file(REMOVE "${tgz}")
    message(FATAL_ERROR "gifski ${VERSION}: npm pack failed (${rc}): ${err}")
  endif()
  file(SHA512 "${tgz}" have)
  if(NOT have STREQUAL SHA512)
    file(REMOVE "${tgz}")
    message(FATAL_ERROR "gifski ${VERSION}: the package does not match its pinned SHA-512 "
                        "(got ${have})")
  endif()
endif()

set(extract "${WORK_DIR}/extract")
file(REMOVE_RECURSE "${extract}")
file(ARCHIVE_EXTRACT INPUT "${tgz}" DESTINATION "${extract}" PATTERNS "package/bin/debian/gifski")
if(NOT EXISTS "${extract}/package/bin/debian/gifski")
  message(FATAL_ERROR "gifski ${VERSION}: the package has no bin/debian/gifski")
endif()
get_filename_component(out_dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${out_dir}")
file(COPY_FILE "${extract}/package/bin/debian/gifski" "${OUT}")
file(CHMOD "${OUT}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)
file(REMOVE_RECURSE "${extract}")
