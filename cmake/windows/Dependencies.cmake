# What the Windows build links that Debian does not ship built for mingw-w64:
# libharu (built here from Debian's source package) and googletest (from the
# sources of Debian's googletest package). zlib comes from libz-mingw-w64-dev.
# A missing piece stops the configuration with one line saying what.

set(pagora_deps ${PROJECT_BINARY_DIR}/_deps)
set(pagora_zlib /usr/x86_64-w64-mingw32/lib/libz.a)
if(NOT EXISTS ${pagora_zlib})
  message(FATAL_ERROR "zlib for mingw-w64 is missing: install the Debian package libz-mingw-w64-dev")
endif()

# libharu: fetched, built and installed into the build folder once; later
# configurations find it there and fetch nothing.
set(haru_root ${pagora_deps}/libharu)
set(haru_install ${haru_root}/install)
find_library(PAGORA_HPDF_LIBRARY NAMES hpdfs libhpdfs PATHS ${haru_install}/lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT PAGORA_HPDF_LIBRARY)
  message(STATUS "libharu for Windows: fetching Debian's source package")
  execute_process(
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-libharu-source.sh ${haru_root}/download
    OUTPUT_VARIABLE haru_tarball ERROR_VARIABLE haru_error RESULT_VARIABLE haru_result
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
  if(NOT haru_result EQUAL 0)
    message(FATAL_ERROR "${haru_error}")
  endif()
  file(REMOVE_RECURSE ${haru_root}/source ${haru_root}/build)
  file(ARCHIVE_EXTRACT INPUT ${haru_tarball} DESTINATION ${haru_root}/source)
  file(GLOB haru_source LIST_DIRECTORIES true ${haru_root}/source/*)
  message(STATUS "libharu for Windows: building ${haru_source}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${haru_source} -B ${haru_root}/build -G ${CMAKE_GENERATOR}
      --toolchain ${CMAKE_TOOLCHAIN_FILE}
      -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_INSTALL_PREFIX=${haru_install}
      -DLIBHPDF_SHARED=OFF -DLIBHPDF_STATIC=ON -DLIBHPDF_EXAMPLES=OFF
      -DZLIB_LIBRARY=${pagora_zlib} -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include
      -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON
      -Wno-dev
    OUTPUT_FILE ${haru_root}/configure.log ERROR_FILE ${haru_root}/configure.log
    RESULT_VARIABLE haru_result)
  if(haru_result EQUAL 0)
    execute_process(
      COMMAND ${CMAKE_COMMAND} --build ${haru_root}/build --target install
      OUTPUT_FILE ${haru_root}/build.log ERROR_FILE ${haru_root}/build.log
      RESULT_VARIABLE haru_result)
  endif()
  if(NOT haru_result EQUAL 0)
    message(FATAL_ERROR "libharu for Windows did not build: see ${haru_root}/build.log and configure.log")
  endif()
  find_library(PAGORA_HPDF_LIBRARY NAMES hpdfs libhpdfs PATHS ${haru_install}/lib
               NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
endif()
add_library(pagora_hpdf STATIC IMPORTED GLOBAL)
set_target_properties(pagora_hpdf PROPERTIES
  IMPORTED_LOCATION ${PAGORA_HPDF_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${haru_install}/include
  INTERFACE_LINK_LIBRARIES ${pagora_zlib})

# googletest, built from Debian's sources with this build's compiler.
if(PAGORA_BUILD_TESTS)
  if(NOT EXISTS /usr/src/googletest/CMakeLists.txt)
    message(FATAL_ERROR "googletest's sources are missing: install the Debian package googletest")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${pagora_deps}/googletest EXCLUDE_FROM_ALL SYSTEM)
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endif()
