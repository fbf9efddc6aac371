# The per-user installer (NSIS, our own script: windows/NSIS.template.in) and a zip of the
# program beside it for those who do not install.
install(TARGETS update-steps RUNTIME DESTINATION .)

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_SOURCE_DIR}/windows)
set(CPACK_PACKAGE_INSTALL_DIRECTORY update-steps)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY update-steps)
set(CPACK_NSIS_DISPLAY_NAME 更新运动步数)
# The address the installer's page starts from.
set(CPACK_NSIS_STEP_SERVICE_HOST ${STEP_SERVICE_HOST})
set(CPACK_NSIS_PROGRAM_ICON ${CMAKE_BINARY_DIR}/app/update-steps.ico)
# The script is UTF-8 (the shortcut's name is Chinese).
set(CPACK_NSIS_EXECUTABLE_PRE_ARGUMENTS -INPUTCHARSET UTF8)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CPACK_NSIS_TARGET amd64-unicode)
else()
  set(CPACK_NSIS_TARGET x86-unicode)
endif()
