# The two .debs, one component each. Their files are installed for packaging only
# (EXCLUDE_FROM_ALL): a plain `cmake --install` keeps installing the build's own program (app/),
# which trusts the build's authority rather than the one the step-service package makes.
include(GNUInstallDirs)
set(debian_dir ${CMAKE_CURRENT_SOURCE_DIR}/debian)
set(generated ${CMAKE_CURRENT_BINARY_DIR}/generated)

# The packaged utility: the same program, trusting STEP_SERVICE_INSTALLED_CA (by default the
# authority the step-service package makes) instead of the build tree's.
add_executable(update-steps-packaged ${PROJECT_SOURCE_DIR}/app/main.cpp)
get_target_property(program_libraries update-steps LINK_LIBRARIES)
target_link_libraries(update-steps-packaged PRIVATE ${program_libraries})
system_code(update-steps-packaged)
set_target_properties(update-steps-packaged PROPERTIES OUTPUT_NAME update-steps
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/bin STEP_SERVICE_TRUST installed)

# Files made at build time: icons, compressed man pages and changelogs.
set(generated_files)
foreach(size 16 24 32 48 64 128)
  set(icon ${generated}/icons/${size}x${size}/update-steps.png)
  add_program_icon_png(${icon} ${size})
  list(APPEND generated_files ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    COMPONENT update_steps EXCLUDE_FROM_ALL)
endforeach()

# SOURCE compressed as Debian wants it (gzip -9, no name or time stamp) into OUTPUT.
function(add_gzipped source output)
  cmake_path(REMOVE_EXTENSION output LAST_ONLY OUTPUT_VARIABLE plain)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
    COMMAND gzip -9nf ${plain}
    DEPENDS ${source} VERBATIM)
endfunction()

# Per package: its changelog and copyright, and its man page (with the build's settings).
foreach(package update-steps:update_steps:1 step-service:step_service:8)
  string(REPLACE ":" ";" fields ${package})
  list(GET fields 0 name)
  list(GET fields 1 component)
  list(GET fields 2 section)
  configure_file(${debian_dir}/changelog.in ${generated}/${name}/plain/changelog @ONLY)
  add_gzipped(${generated}/${name}/plain/changelog ${generated}/${name}/changelog.gz)
  configure_file(${debian_dir}/${name}.${section} ${generated}/${name}/plain/${name}.${section}
    @ONLY)
  add_gzipped(${generated}/${name}/plain/${name}.${section}
    ${generated}/${name}/${name}.${section}.gz)
  list(APPEND generated_files ${generated}/${name}/changelog.gz
    ${generated}/${name}/${name}.${section}.gz)
  install(FILES ${generated}/${name}/changelog.gz ${debian_dir}/copyright
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${name} COMPONENT ${component} EXCLUDE_FROM_ALL)
  install(FILES ${generated}/${name}/${name}.${section}.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

# The system-wide choice of step service, an administrator's to edit (a conffile): GBK and CR LF
# like every settings file of the program, made from its UTF-8 source.
set(system_service_ini ${generated}/update-steps/service.ini)
add_custom_command(OUTPUT ${system_service_ini}
  COMMAND sh -c "iconv -f UTF-8 -t GBK '${debian_dir}/service.ini.in' | sed 's/$/\\r/' > '${system_service_ini}'"
  DEPENDS ${debian_dir}/service.ini.in VERBATIM)
list(APPEND generated_files ${system_service_ini})
install(FILES ${system_service_ini} DESTINATION /etc/update-steps
  COMPONENT update_steps EXCLUDE_FROM_ALL)
add_custom_target(package_files ALL DEPENDS ${generated_files})

# The utility.
install(TARGETS update-steps-packaged RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  COMPONENT update_steps EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/app/update-steps.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT update_steps EXCLUDE_FROM_ALL)
install(FILES ${debian_dir}/org.vormeth.UpdateSteps.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT update_steps EXCLUDE_FROM_ALL)

# The service: its unit for the single local instance, and the certificate maker its
# maintainer scripts call on first install.
install(TARGETS step-service RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  COMPONENT step_service EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/deploy/step-service.service DESTINATION /lib/systemd/system
  COMPONENT step_service EXCLUDE_FROM_ALL)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/tools/make_certs.sh
  DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/step-service RENAME make-certs
  COMPONENT step_service EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/tools/lib/certificates.sh
  DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/step-service/lib COMPONENT step_service EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL update_steps step_service)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_UPDATE_STEPS_PACKAGE_NAME update-steps)
set(CPACK_DEBIAN_UPDATE_STEPS_PACKAGE_SECTION utils)
# libcurl is loaded with dlopen on the first request, which dpkg-shlibdeps cannot see, and
# refuses every secure request when the system's authority bundle is missing (it only
# recommends ca-certificates); the windows' Chinese texts need a CJK face.
set(CPACK_DEBIAN_UPDATE_STEPS_PACKAGE_DEPENDS "libcurl4, ca-certificates, fonts-wqy-microhei")
set(CPACK_DEBIAN_UPDATE_STEPS_PACKAGE_SUGGESTS step-service)
set(CPACK_DEBIAN_UPDATE_STEPS_PACKAGE_CONTROL_EXTRA ${debian_dir}/conffiles)
set(CPACK_DEBIAN_UPDATE_STEPS_DESCRIPTION
"updates the daily step count of a fitness account
A small window titled 更新运动步数: type the account, its password and a step
count (or draw a random one from a range) and press 更新步数. The utility sends
one HTTPS request to the step service, shows its answer and remembers the
account in user.ini under the documents folder. Built for the step service of
the step-service package on this machine.")

set(CPACK_DEBIAN_STEP_SERVICE_PACKAGE_NAME step-service)
set(CPACK_DEBIAN_STEP_SERVICE_PACKAGE_SECTION net)
set(CPACK_DEBIAN_STEP_SERVICE_PACKAGE_DEPENDS "adduser, openssl")
set(CPACK_DEBIAN_STEP_SERVICE_PACKAGE_CONTROL_EXTRA
  ${debian_dir}/postinst ${debian_dir}/prerm ${debian_dir}/postrm)
set(CPACK_DEBIAN_STEP_SERVICE_DESCRIPTION
"HTTPS step service for update-steps
Checks an account's password and records that day's step count in a SQLite
file. Runs as the system user step-service on 127.0.0.1:8443 with a
certificate from a local certificate authority made on first install.")
