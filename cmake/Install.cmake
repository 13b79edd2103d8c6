# `cmake --install <build> [--prefix P] [--component C]` (default prefix
# /usr/local; DESTDIR is honoured). Component "program":
#   P/lib/duskmoor/   duskmoor, resource.dat, settings.dat, settings.xml — laid
#                     out like the build directory, since the program finds its
#                     files beside its own resolved path (/proc/self/exe)
#   P/bin/duskmoor    a relative symbolic link to it
#   P/bin/duskmoor-settings   one to the configuration program
#   P/libexec/xsecurelock/saver_duskmoor   xsecurelock's module
#   P/share/xscreensaver/config/duskmoor.xml   the XScreenSaver description
#   P/share/applications/duskmoor.desktop   a launcher (run, configure)
#   P/share/man/man6/duskmoor.6.gz, duskmoor-settings.6.gz
#   P/share/doc/duskmoor/copyright, changelog.gz
# Component "daemons", what screensaver daemons look for:
#   P/libexec/xscreensaver/duskmoor   a relative link into the hack directory
#   P/share/applications/screensavers/duskmoor.desktop   the entry of
#                     MATE's and Xfce's savers, Exec with -root
# The daemons look only under /usr (their hack directories are fixed), so
# "daemons" only serves a /usr prefix; scripts/install leaves it out of a
# user's install.
set(DM_INSTALL_DIR lib/duskmoor)
set(DM_HACK_DIR libexec/xscreensaver)
set(DM_XSECURELOCK_DIR libexec/xsecurelock)

install(TARGETS duskmoor RUNTIME DESTINATION ${DM_INSTALL_DIR} COMPONENT program)
install(PROGRAMS $<TARGET_FILE:duskmoor-settings> DESTINATION ${DM_INSTALL_DIR} RENAME settings.dat
  COMPONENT program)
install(FILES ${CMAKE_BINARY_DIR}/resource.dat ${PROJECT_SOURCE_DIR}/data/settings.xml
  DESTINATION ${DM_INSTALL_DIR} COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/data/install/duskmoor.xml DESTINATION share/xscreensaver/config
  COMPONENT program)
# `cmake --install --strip` (and the package) strips it as it does the
# targets: installed under another name, it is not one of them.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${DM_INSTALL_DIR}/settings.dat\")
  endif()
" COMPONENT program)

# Who answers for the package (its changelog, the .deb's Maintainer field): a
# setting of the build, by default the packager's DEBFULLNAME and DEBEMAIL as
# Debian's own tools take them.
if(DEFINED ENV{DEBEMAIL} AND DEFINED ENV{DEBFULLNAME})
  set(dm_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(dm_maintainer "Duskmoor developers <duskmoor-devel@example.org>")
endif()
set(DUSKMOOR_MAINTAINER "${dm_maintainer}" CACHE STRING "The package's maintainer, as \"Name <address>\"")

# Manual pages and the changelog go compressed, as Debian's policy wants, and
# without a time stamp, so the same sources give the same files.
set(DM_DOC_DIR share/doc/duskmoor)
set(DM_VERSION ${PROJECT_VERSION})
set(DM_MAINTAINER ${DUSKMOOR_MAINTAINER})
configure_file(${PROJECT_SOURCE_DIR}/data/install/changelog.in ${CMAKE_BINARY_DIR}/install/changelog @ONLY)
set(dm_compressed)
foreach(dm_page duskmoor.6 duskmoor-settings.6)
  list(APPEND dm_compressed ${CMAKE_BINARY_DIR}/install/${dm_page}.gz)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/install/${dm_page}.gz
    COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/data/install/${dm_page} > ${CMAKE_BINARY_DIR}/install/${dm_page}.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/data/install/${dm_page})
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/install/changelog.gz
  COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/install/changelog > ${CMAKE_BINARY_DIR}/install/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/install/changelog)
add_custom_target(duskmoor-docs ALL DEPENDS ${dm_compressed} ${CMAKE_BINARY_DIR}/install/changelog.gz)
install(FILES ${dm_compressed} DESTINATION share/man/man6 COMPONENT program)
install(FILES ${CMAKE_BINARY_DIR}/install/changelog.gz ${PROJECT_SOURCE_DIR}/data/install/copyright
  DESTINATION ${DM_DOC_DIR} COMPONENT program)

# The module finds the program from its own folder, so a tree installed
# with DESTDIR or moved as a whole still works.
file(RELATIVE_PATH DM_MODULE_TO_PROGRAM /p/${DM_XSECURELOCK_DIR} /p/${DM_INSTALL_DIR}/duskmoor)
configure_file(${PROJECT_SOURCE_DIR}/data/install/saver_duskmoor.in ${CMAKE_BINARY_DIR}/install/saver_duskmoor @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/install/saver_duskmoor DESTINATION ${DM_XSECURELOCK_DIR} COMPONENT program)

# Links and entries naming the program are made when installing, as only
# then is the prefix known (--prefix may differ from the configured one).
# Entries name the program by its full path: ~/.local/bin is not always on
# a session's PATH, and MATE's saver runs nothing outside its hack
# directories.
function(dm_install_link link target component)
  install(CODE "
    set(dm_link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${link}\")
    get_filename_component(dm_dir \"\${dm_link}\" DIRECTORY)
    file(MAKE_DIRECTORY \"\${dm_dir}\")
    message(STATUS \"Installing: \${dm_link} -> ${target}\")
    file(CREATE_LINK \"${target}\" \"\${dm_link}\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${CMAKE_INSTALL_PREFIX}/${link}\")
  " COMPONENT ${component})
endfunction()
function(dm_install_entry template destination component)
  install(CODE "
    set(DM_BIN \"\${CMAKE_INSTALL_PREFIX}/bin/duskmoor\")
    set(DM_HACK \"\${CMAKE_INSTALL_PREFIX}/${DM_HACK_DIR}/duskmoor\")
    set(dm_entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}\")
    message(STATUS \"Installing: \${dm_entry}\")
    configure_file(\"${PROJECT_SOURCE_DIR}/data/install/${template}\" \"\${dm_entry}\" @ONLY)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${CMAKE_INSTALL_PREFIX}/${destination}\")
  " COMPONENT ${component})
endfunction()

dm_install_link(bin/duskmoor ../${DM_INSTALL_DIR}/duskmoor program)
dm_install_link(bin/duskmoor-settings ../${DM_INSTALL_DIR}/settings.dat program)
dm_install_entry(duskmoor.desktop.in share/applications/duskmoor.desktop program)
dm_install_link(${DM_HACK_DIR}/duskmoor ../../${DM_INSTALL_DIR}/duskmoor daemons)
dm_install_entry(duskmoor-saver.desktop.in share/applications/screensavers/duskmoor.desktop daemons)

# `cmake --build <build> --target uninstall` removes what `cmake --install`
# puts under CMAKE_INSTALL_PREFIX (and DESTDIR), found by installing into a
# scratch folder, so it needs no record of an earlier install.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DDM_BUILD_DIR=${CMAKE_BINARY_DIR} -DDM_PREFIX=${CMAKE_INSTALL_PREFIX}
    -P ${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake
  VERBATIM)

include(cmake/Package.cmake)
