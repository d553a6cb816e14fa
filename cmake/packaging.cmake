# Installation of everything besides the program itself (whose rule is in
# app/CMakeLists.txt): the French manual page, the desktop entry and its icon,
# the licences.
# Then the Debian package built by CPack (`make package`), and the tests that
# check both.
include(GNUInstallDirs)

set(ORBELINE_PACKAGING_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(ORBELINE_PACKAGING_OUT ${CMAKE_CURRENT_BINARY_DIR}/packaging)

# --- Manual page orbeline(6), in French, stamped with the project version.
configure_file(${ORBELINE_PACKAGING_DIR}/orbeline.6.in ${ORBELINE_PACKAGING_OUT}/orbeline.6 @ONLY)

find_program(ORBELINE_GZIP gzip)
if(ORBELINE_GZIP)
  # Compressed as Debian wants it; -n keeps the name and the time out of the
  # file, so the same page always gives the same bytes.
  add_custom_command(
    OUTPUT ${ORBELINE_PACKAGING_OUT}/orbeline.6.gz
    COMMAND ${ORBELINE_GZIP} -9 -n -c ${ORBELINE_PACKAGING_OUT}/orbeline.6
            > ${ORBELINE_PACKAGING_OUT}/orbeline.6.gz
    DEPENDS ${ORBELINE_PACKAGING_OUT}/orbeline.6
    COMMENT "Compressing the manual page orbeline(6)"
    VERBATIM)
  add_custom_target(orbeline_manpage ALL DEPENDS ${ORBELINE_PACKAGING_OUT}/orbeline.6.gz)
  set(ORBELINE_MANPAGE ${ORBELINE_PACKAGING_OUT}/orbeline.6.gz)
else()
  set(ORBELINE_MANPAGE ${ORBELINE_PACKAGING_OUT}/orbeline.6)
endif()

install(FILES ${ORBELINE_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${ORBELINE_PACKAGING_DIR}/orbeline.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The second menu entry: the window with the class notebook in Documents.
install(FILES ${ORBELINE_PACKAGING_DIR}/orbeline-carnet.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ORBELINE_PACKAGING_DIR}/orbeline.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# --- The Debian package.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "orbeline")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Projet ORBELINE")
# The project has no mailbox: a name under .invalid, the top-level domain
# reserved for names that can never exist (RFC 2606, RFC 6761), says so
# without inventing a person, a company or a server. Two labels, as a mail
# host needs (lintian's bogus-mail-host refuses a bare "invalid").
set(CPACK_PACKAGE_CONTACT "Projet ORBELINE <orbeline@orbeline.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The long description, one line of the control file per line here.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "ORBELINE entraîne les élèves de l'école primaire, du CP au CM2, à lire"
  "plus vite. L'enseignant choisit la classe la plus élevée dont les mots"
  "peuvent paraître ; les élèves passent ensuite au clavier l'un après"
  "l'autre, évaluent leur niveau ou s'entraînent. Un mot est montré en haut"
  "de l'écran, puis une liste numérotée : l'élève appuie sur la barre"
  "d'espace dès qu'il l'y a trouvé, puis tape son numéro. Plus le niveau"
  "est élevé, moins la liste reste affichée."
  ""
  "Il s'ouvre dans sa propre fenêtre (X ou Wayland), en plein écran pour un"
  "tableau ou un projecteur ; il fonctionne aussi dans un terminal de 80"
  "colonnes sur 25 lignes, ou la console texte de Linux. Une page web"
  "autonome, installée avec lui, le fait tourner dans un navigateur, sans"
  "rien installer, pour les machines sans Linux et les tablettes."
  ""
  "Quand l'enseignant le demande, le carnet de la classe garde les résultats"
  "de chaque élève, dans un fichier (ou, pour la page web, dans le"
  "navigateur), et le programme en fait un bilan à imprimer. Sans carnet,"
  "rien n'est gardé d'une séance à l'autre.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# A program that teaches, not a game (Debian keeps games under /usr/games).
set(CPACK_DEBIAN_PACKAGE_SECTION "education")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# xterm draws the 40-column screens at double width, as they were meant.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xterm")
# xterm's frames and the title's logo come from the X fonts' box-drawing and
# block glyphs: without xfonts-base they are blank.
set(ORBELINE_RECOMMENDS "xfonts-base")
# In a Wayland session without X, SDL draws the window's title bar and close
# button through a libdecor plugin; without one the window has neither.
if(ORBELINE_WINDOW)
  string(APPEND ORBELINE_RECOMMENDS ", libdecor-0-plugin-1-cairo | libdecor-0-plugin-1-gtk")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${ORBELINE_RECOMMENDS}")

# --- Debian's hardening (dpkg-buildflags, every feature on): the stack
# protector, fortified C library calls, read-only relocations bound at
# start, in an optimised build without the sanitizers. Only the hardening
# flags are taken, so the build type keeps its own optimisation.
if(NOT ORBELINE_SANITIZE AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  find_program(ORBELINE_DPKG_BUILDFLAGS dpkg-buildflags)
  set(ORBELINE_HARDENING_COMPILE -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat
      -Werror=format-security)
  set(ORBELINE_HARDENING_LINK -Wl,-z,relro -Wl,-z,now)
  if(ORBELINE_DPKG_BUILDFLAGS)
    set(ORBELINE_HARDENING_COMPILE)
    set(ORBELINE_HARDENING_LINK)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                              ${ORBELINE_DPKG_BUILDFLAGS} --get ${kind}
                      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
      separate_arguments(flags UNIX_COMMAND "${flags}")
      foreach(flag IN LISTS flags)
        if(flag MATCHES "^-Wl,")
          list(APPEND ORBELINE_HARDENING_LINK ${flag})
        elseif(flag MATCHES "^(-D_FORTIFY_SOURCE|-fstack-protector|-fstack-clash|-fcf-protection|-Wformat|-Werror=format)")
          list(APPEND ORBELINE_HARDENING_COMPILE ${flag})
        endif()
      endforeach()
    endforeach()
  endif()
  # Every library and program of the build, in whichever folder it is made.
  function(orbeline_harden directory)
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$")
        target_compile_options(${target} PRIVATE ${ORBELINE_HARDENING_COMPILE})
        if(type STREQUAL "EXECUTABLE")
          target_link_options(${target} PRIVATE ${ORBELINE_HARDENING_LINK})
        endif()
      endif()
    endforeach()
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
      orbeline_harden(${subdirectory})
    endforeach()
  endfunction()
  orbeline_harden(${PROJECT_SOURCE_DIR})
  message(STATUS "Hardening: ${ORBELINE_HARDENING_COMPILE} ${ORBELINE_HARDENING_LINK}")
endif()

# --- The changelog Debian wants in every package's documentation, for
# native packages as changelog.gz: the versions and what each brought.
configure_file(${ORBELINE_PACKAGING_DIR}/changelog.in ${ORBELINE_PACKAGING_OUT}/changelog @ONLY)
if(ORBELINE_GZIP)
  add_custom_command(
    OUTPUT ${ORBELINE_PACKAGING_OUT}/changelog.gz
    COMMAND ${ORBELINE_GZIP} -9 -n -c ${ORBELINE_PACKAGING_OUT}/changelog
            > ${ORBELINE_PACKAGING_OUT}/changelog.gz
    DEPENDS ${ORBELINE_PACKAGING_OUT}/changelog
    COMMENT "Compressing the Debian changelog"
    VERBATIM)
  add_custom_target(orbeline_changelog ALL DEPENDS ${ORBELINE_PACKAGING_OUT}/changelog.gz)
  install(FILES ${ORBELINE_PACKAGING_OUT}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# The dependencies are the libraries the binary really links: dpkg-shlibdeps
# (package dpkg-dev) finds them. Without it, packaging/shlib-depends.cmake.in
# reads the binary's needed libraries and asks dpkg which packages hold them.
find_program(ORBELINE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ORBELINE_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  file(GENERATE OUTPUT ${ORBELINE_PACKAGING_OUT}/binary-path.txt CONTENT "$<TARGET_FILE:orbeline>")
  set(ORBELINE_BINARY_PATH_FILE ${ORBELINE_PACKAGING_OUT}/binary-path.txt)
  configure_file(${ORBELINE_PACKAGING_DIR}/shlib-depends.cmake.in
                 ${ORBELINE_PACKAGING_OUT}/shlib-depends.cmake @ONLY)
  set(CPACK_PROJECT_CONFIG_FILE ${ORBELINE_PACKAGING_OUT}/shlib-depends.cmake)
endif()

# --- The licences, where Debian looks for them, in the machine-readable form
# (DEP-5). Their texts come from LICENSE and packaging/OFL-1.1.txt, so each
# is written once.
function(orbeline_dep5_text out text)
  # A field's text: every line indented by one blank, an empty line as " .".
  string(STRIP "${text}" text)
  string(REPLACE "\n" "\n " text " ${text}")
  string(REPLACE "\n \n" "\n .\n" text "${text}")
  string(REPLACE "\n \n" "\n .\n" text "${text}")  # the second of two empty lines
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/LICENSE ${ORBELINE_PACKAGING_DIR}/OFL-1.1.txt)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE ORBELINE_LICENSE)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" _ "${ORBELINE_LICENSE}")
set(ORBELINE_COPYRIGHT "${CMAKE_MATCH_1}")
string(FIND "${ORBELINE_LICENSE}" "Permission is hereby granted" ORBELINE_MIT_START)
if(ORBELINE_COPYRIGHT STREQUAL "" OR ORBELINE_MIT_START LESS 0)
  message(FATAL_ERROR "LICENSE: no copyright line or no MIT permission text")
endif()
string(SUBSTRING "${ORBELINE_LICENSE}" ${ORBELINE_MIT_START} -1 ORBELINE_MIT_TEXT)
orbeline_dep5_text(ORBELINE_MIT_TEXT "${ORBELINE_MIT_TEXT}")
file(READ ${ORBELINE_PACKAGING_DIR}/OFL-1.1.txt ORBELINE_OFL_TEXT)
orbeline_dep5_text(ORBELINE_OFL_TEXT "${ORBELINE_OFL_TEXT}")
configure_file(${ORBELINE_PACKAGING_DIR}/copyright.in ${ORBELINE_PACKAGING_OUT}/copyright @ONLY)
install(FILES ${ORBELINE_PACKAGING_OUT}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# For the school: the register sheet and the page for whoever approves the software.
install(FILES ${PROJECT_SOURCE_DIR}/docs/registre-des-traitements.md
              ${PROJECT_SOURCE_DIR}/docs/decider.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# --- The web page (`make web`, an Emscripten build of its own in build/web):
# one self-contained file, for machines without Linux, copied from here.
set(ORBELINE_WEB_PAGE ${PROJECT_SOURCE_DIR}/build/web/orbeline.html CACHE FILEPATH
    "The web page the installation copies (built by make web)")
install(FILES ${ORBELINE_WEB_PAGE} DESTINATION ${CMAKE_INSTALL_DATADIR}/orbeline OPTIONAL)
install(CODE "if(NOT EXISTS \"${ORBELINE_WEB_PAGE}\")
  message(WARNING \"${ORBELINE_WEB_PAGE} is not built (make web): the web page is not installed\")
endif()")

include(CPack)

# --- Tests: the staged installation, the package, the documented durations.
if(ORBELINE_TESTS)
  add_test(NAME packaging.install
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/packaging/check-install.sh
                   ${CMAKE_CURRENT_BINARY_DIR} ${PROJECT_VERSION} ${CMAKE_COMMAND}
                   ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME packaging.deb
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/packaging/check-deb.sh
                   ${CMAKE_CURRENT_BINARY_DIR} ${PROJECT_VERSION} $<TARGET_FILE:orbeline>
                   ${CMAKE_CPACK_COMMAND} ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME packaging.durations
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/packaging/check-durations.sh
                   ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(packaging.install packaging.deb packaging.durations
                       PROPERTIES LABELS packaging TIMEOUT 120)
  # lintian takes about a minute.
  set_tests_properties(packaging.deb PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
  # The installation carries the web page: CTest builds it first (tests/web).
  if(TEST web.build)
    set_tests_properties(packaging.install packaging.deb PROPERTIES
                         FIXTURES_REQUIRED orbeline_web_page)
  endif()
  # The desktop entry as GLib's menus read it (libglib2.0-dev).
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(ORBELINE_GIO QUIET IMPORTED_TARGET gio-unix-2.0)
  endif()
  if(ORBELINE_GIO_FOUND)
    add_executable(desktop_entry_probe tests/packaging/desktop_entry_probe.cpp)
    target_link_libraries(desktop_entry_probe PRIVATE PkgConfig::ORBELINE_GIO)
    add_test(NAME packaging.desktop_entry
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/packaging/check-desktop-entry.sh
                     ${CMAKE_CURRENT_BINARY_DIR} ${CMAKE_COMMAND} $<TARGET_FILE:desktop_entry_probe>)
    set_tests_properties(packaging.desktop_entry PROPERTIES LABELS packaging TIMEOUT 120)
  else()
    message(WARNING "gio-unix-2.0 not found (libglib2.0-dev): no packaging.desktop_entry test")
  endif()
endif()
