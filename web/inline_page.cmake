# Writes ${ORBELINE_SHELL}: web/shell.html with each /*@name@*/ replaced by
# the file of that name from web/ (its CSS or JavaScript). At configure time,
# again whenever one of them changes; the file is rewritten only when its
# text does, so that an unchanged page is not linked again.
set(_shell_source ${CMAKE_CURRENT_SOURCE_DIR}/shell.html)
file(READ ${_shell_source} _shell)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_shell_source})
foreach(_part IN LISTS ORBELINE_PAGE_PARTS)
  set(_file ${CMAKE_CURRENT_SOURCE_DIR}/${_part})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_file})
  file(READ ${_file} _text)
  string(FIND "${_shell}" "/*@${_part}@*/" _at)
  if(_at LESS 0)
    message(FATAL_ERROR "web/shell.html has no place for ${_part} (/*@${_part}@*/)")
  endif()
  string(REPLACE "/*@${_part}@*/" "${_text}" _shell "${_shell}")
endforeach()
# The page's icon as a data URL (@icon-url@): the drawing of
# packaging/orbeline.svg, its comments and line breaks out, "#" escaped.
set(_icon_file ${PROJECT_SOURCE_DIR}/packaging/orbeline.svg)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_icon_file})
file(READ ${_icon_file} _icon)
string(REGEX REPLACE "<\\?xml[^>]*>" "" _icon "${_icon}")
string(REGEX REPLACE "<!--[^>]*-->" "" _icon "${_icon}")
string(REGEX REPLACE "[\r\n\t ]+" " " _icon "${_icon}")
string(STRIP "${_icon}" _icon)
string(REPLACE "%" "%25" _icon "${_icon}")
string(REPLACE "#" "%23" _icon "${_icon}")
string(REPLACE "\"" "'" _icon "${_icon}")
string(REPLACE "@icon-url@" "data:image/svg+xml,${_icon}" _shell "${_shell}")
file(WRITE ${ORBELINE_SHELL}.new "${_shell}")
configure_file(${ORBELINE_SHELL}.new ${ORBELINE_SHELL} COPYONLY)
