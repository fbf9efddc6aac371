# The program's icon in the sizes a desktop asks for, made at build time from the window's own
# PNG with ImageMagick, so that no derived binary is kept in the repository.
find_program(IMAGEMAGICK_CONVERT convert REQUIRED)
set(PROGRAM_ICON_PNG ${PROJECT_SOURCE_DIR}/forms/images/program_icon.png)

# OUTPUT: a size x size PNG.
function(add_program_icon_png output size)
  add_custom_command(OUTPUT ${output}
    COMMAND ${IMAGEMAGICK_CONVERT} ${PROGRAM_ICON_PNG} -resize ${size}x${size} -strip
            PNG32:${output}
    DEPENDS ${PROGRAM_ICON_PNG} VERBATIM)
endfunction()

# OUTPUT: a Windows .ico holding the sizes Explorer and the Start menu use.
function(add_program_icon_ico output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${IMAGEMAGICK_CONVERT} ${PROGRAM_ICON_PNG} -define icon:auto-resize=256,48,32,24,16
            ${output}
    DEPENDS ${PROGRAM_ICON_PNG} VERBATIM)
endfunction()
