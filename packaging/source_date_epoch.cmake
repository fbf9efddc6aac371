# Read by CPack before it packs (CPACK_PROJECT_CONFIG_FILE). The files in the packages carry the
# date of the last commit instead of the time of the build (SOURCE_DATE_EPOCH, which CPack's
# archives honour), so that two builds of one commit give the same packages. A SOURCE_DATE_EPOCH
# set from outside (a distribution's builder) is kept; without one and without git the files
# carry the time of the build.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_SOURCE_DATE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  endif()
endif()
