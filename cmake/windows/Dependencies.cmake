# What the Windows build links that Debian does not ship built for mingw-w64:
# libharu, libjpeg-turbo, libpng and libwebp (each built here from Debian's
# source package, with Debian's patches) and googletest (from the sources of
# Debian's googletest package). zlib comes from libz-mingw-w64-dev.
# A missing piece stops the configuration with one line saying what.

set(pagora_deps ${PROJECT_BINARY_DIR}/_deps)
set(pagora_mingw_root /usr/x86_64-w64-mingw32)
set(pagora_zlib ${pagora_mingw_root}/lib/libz.a)
if(NOT EXISTS ${pagora_zlib})
  message(FATAL_ERROR "zlib for mingw-w64 is missing: install the Debian package libz-mingw-w64-dev")
endif()
add_library(ZLIB::ZLIB STATIC IMPORTED GLOBAL)
set_target_properties(ZLIB::ZLIB PROPERTIES
  IMPORTED_LOCATION ${pagora_zlib} INTERFACE_INCLUDE_DIRECTORIES ${pagora_mingw_root}/include)

# Each library: Debian's source package, the static libraries it installs
# (the first is the one looked for), and how the project's own CMake is told
# to build it. Built and installed into the build folder once; later
# configurations find it there and fetch nothing.
set(pagora_debian_libraries libharu libjpeg-turbo libpng1.6 libwebp)
# libharu's packaging tarball is missing on some mirrors; its upstream
# tarball is then built as it is.
set(libharu_package "libharu?")
set(libharu_libraries hpdfs)
set(libharu_options -DLIBHPDF_SHARED=OFF -DLIBHPDF_STATIC=ON -DLIBHPDF_EXAMPLES=OFF
  -DZLIB_LIBRARY=${pagora_zlib} -DZLIB_INCLUDE_DIR=${pagora_mingw_root}/include
  -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON)
set(libjpeg-turbo_package libjpeg-turbo)
set(libjpeg-turbo_libraries jpeg)
# With the SIMD code (assembled with nasm), as Debian builds it: lossy WebP
# pages are re-encoded with it; the libjpeg 6b interface, as Debian's
# libjpeg62-turbo has it.
set(libjpeg-turbo_options -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF
  -DWITH_SIMD=ON -DREQUIRE_SIMD=ON)
set(libpng1.6_package libpng1.6)
set(libpng1.6_libraries png16)
set(libpng1.6_options -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
  -DZLIB_LIBRARY=${pagora_zlib} -DZLIB_INCLUDE_DIR=${pagora_mingw_root}/include)
set(libwebp_package libwebp)
set(libwebp_libraries webp)
set(libwebp_options -DBUILD_SHARED_LIBS=OFF -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF
  -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF
  -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_LIBWEBPMUX=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF)

find_program(PAGORA_NASM nasm)
if(NOT PAGORA_NASM)
  message(FATAL_ERROR "nasm is missing (for libjpeg-turbo's SIMD code): install the Debian package nasm")
endif()
list(APPEND libjpeg-turbo_options -DCMAKE_ASM_NASM_COMPILER=${PAGORA_NASM})

macro(pagora_find_debian_library name)
  list(GET ${name}_libraries 0 first)
  find_library(PAGORA_${name}_LIBRARY NAMES ${first} lib${first}
    PATHS ${pagora_deps}/${name}/install/lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
endmacro()

set(missing_packages)
set(missing_names)
foreach(name IN LISTS pagora_debian_libraries)
  pagora_find_debian_library(${name})
  if(NOT PAGORA_${name}_LIBRARY)
    list(APPEND missing_packages "${${name}_package}")
    list(APPEND missing_names ${name})
  endif()
endforeach()

if(missing_names)
  list(JOIN missing_names ", " missing_text)
  message(STATUS "Libraries for Windows: fetching Debian's source packages of ${missing_text}")
  execute_process(
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-debian-source.sh ${pagora_deps}/download ${missing_packages}
    OUTPUT_VARIABLE sources ERROR_VARIABLE fetch_error RESULT_VARIABLE fetch_result
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
  if(NOT fetch_result EQUAL 0)
    message(FATAL_ERROR "${fetch_error}")
  endif()
  string(REPLACE "\n" ";" sources "${sources}")
  foreach(name source IN ZIP_LISTS missing_names sources)
    set(root ${pagora_deps}/${name})
    message(STATUS "Libraries for Windows: building ${name}")
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root})
    execute_process(
      COMMAND ${CMAKE_COMMAND} -S ${source} -B ${root}/build -G ${CMAKE_GENERATOR}
        --toolchain ${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw64.cmake
        -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
        -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_INSTALL_PREFIX=${root}/install
        ${${name}_options}
        -Wno-dev
      OUTPUT_FILE ${root}/configure.log ERROR_FILE ${root}/configure.log
      RESULT_VARIABLE build_result)
    if(build_result EQUAL 0)
      execute_process(
        COMMAND ${CMAKE_COMMAND} --build ${root}/build --target install
        OUTPUT_FILE ${root}/build.log ERROR_FILE ${root}/build.log
        RESULT_VARIABLE build_result)
    endif()
    if(NOT build_result EQUAL 0)
      message(FATAL_ERROR "${name} for Windows did not build: see ${root}/configure.log and build.log")
    endif()
    unset(PAGORA_${name}_LIBRARY CACHE)
    pagora_find_debian_library(${name})
    if(NOT PAGORA_${name}_LIBRARY)
      message(FATAL_ERROR "${name} for Windows built, but ${root}/install/lib holds no ${${name}_libraries}")
    endif()
  endforeach()
endif()

# The libraries as the core links them on every platform.
function(pagora_import target name)
  set(install ${pagora_deps}/${name}/install)
  set(files)
  foreach(library IN LISTS ${name}_libraries)
    set(file ${install}/lib/lib${library}.a)
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "${name} for Windows: ${file} is missing; delete ${pagora_deps}/${name} to build it again")
    endif()
    list(APPEND files ${file})
  endforeach()
  list(POP_FRONT files first)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION ${first}
    INTERFACE_INCLUDE_DIRECTORIES ${install}/include
    INTERFACE_LINK_LIBRARIES "${files};${ARGN}")
endfunction()
pagora_import(pagora_hpdf libharu ZLIB::ZLIB)
pagora_import(JPEG::JPEG libjpeg-turbo)
pagora_import(PNG::PNG libpng1.6 ZLIB::ZLIB)
pagora_import(WebP::webp libwebp)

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
