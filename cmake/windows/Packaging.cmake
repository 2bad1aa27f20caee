# The Windows installer (NSIS) and the portable zip, both from one target,
# each with the window's program and the terminal's (pagora-cli.exe):
#   cmake --build build-windows --target windows_packages
# They land in the build folder beside pagora.exe.
if(NOT TARGET pagora-cli)
  message(FATAL_ERROR "The Windows packages carry pagora-cli.exe: configure with PAGORA_BUILD_CLI=ON")
endif()
find_program(PAGORA_MAKENSIS makensis)
if(NOT PAGORA_MAKENSIS)
  message(FATAL_ERROR "makensis is missing (for the Windows installer): install the Debian package nsis")
endif()

set(PAGORA_PROGRAM $<TARGET_FILE:pagora>)
set(PAGORA_CLI_PROGRAM $<TARGET_FILE:pagora-cli>)
set(PAGORA_INSTALLER ${PROJECT_BINARY_DIR}/pagora-${PROJECT_VERSION}-setup.exe)
set(portable_zip ${PROJECT_BINARY_DIR}/pagora-${PROJECT_VERSION}-portable.zip)
# The notices of the libraries built into the program, kept with the Debian
# packaging; the Windows program carries libharu, zlib and the GCC runtime.
set(PAGORA_NOTICES ${PROJECT_SOURCE_DIR}/packaging/copyright)
set(PAGORA_INSTALLED_KB 4096)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/pagora.nsi.in ${PROJECT_BINARY_DIR}/pagora.nsi.in @ONLY)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/pagora.nsi INPUT ${PROJECT_BINARY_DIR}/pagora.nsi.in)

set(portable ${PROJECT_BINARY_DIR}/portable/Pagora)
add_custom_command(OUTPUT ${PAGORA_INSTALLER} ${portable_zip}
  COMMAND ${PAGORA_MAKENSIS} -V2 -INPUTCHARSET UTF8 ${PROJECT_BINARY_DIR}/pagora.nsi
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${PROJECT_BINARY_DIR}/portable
  COMMAND ${CMAKE_COMMAND} -E make_directory ${portable}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:pagora> ${portable}/pagora.exe
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:pagora-cli> ${portable}/pagora-cli.exe
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${portable}/LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${PAGORA_NOTICES} ${portable}/THIRD-PARTY-NOTICES.txt
  COMMAND ${CMAKE_COMMAND} -E chdir ${PROJECT_BINARY_DIR}/portable
          ${CMAKE_COMMAND} -E tar cf ${portable_zip} --format=zip Pagora
  DEPENDS pagora pagora-cli ${PROJECT_BINARY_DIR}/pagora.nsi ${PROJECT_SOURCE_DIR}/LICENSE ${PAGORA_NOTICES}
  VERBATIM)
add_custom_target(windows_packages DEPENDS ${PAGORA_INSTALLER} ${portable_zip})
