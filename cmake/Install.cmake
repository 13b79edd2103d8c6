# `cmake --install <build> [--prefix P]` (default prefix /usr/local):
#   P/lib/duskmoor/   duskmoor, resource.dat, settings.dat, settings.xml — laid
#                     out like the build directory, since the program finds its
#                     files beside its own resolved path (/proc/self/exe)
#   P/bin/duskmoor    a relative symbolic link to it
#   P/share/applications/duskmoor.desktop, P/share/xscreensaver/config/duskmoor.xml
set(DM_INSTALL_DIR lib/duskmoor)

install(TARGETS duskmoor RUNTIME DESTINATION ${DM_INSTALL_DIR})
install(PROGRAMS $<TARGET_FILE:duskmoor-settings> DESTINATION ${DM_INSTALL_DIR} RENAME settings.dat)
install(FILES ${CMAKE_BINARY_DIR}/resource.dat ${PROJECT_SOURCE_DIR}/data/settings.xml
  DESTINATION ${DM_INSTALL_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/install/duskmoor.xml DESTINATION share/xscreensaver/config)

# The link and the desktop entry are made when installing, as only then is the
# prefix known (--prefix may differ from the configured one). The entry names
# the program by its full path: ~/.local/bin is not always on a session's PATH.
install(CODE "
  set(dm_root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  file(MAKE_DIRECTORY \"\${dm_root}/bin\")
  message(STATUS \"Installing: \${dm_root}/bin/duskmoor -> ../${DM_INSTALL_DIR}/duskmoor\")
  file(CREATE_LINK \"../${DM_INSTALL_DIR}/duskmoor\" \"\${dm_root}/bin/duskmoor\" SYMBOLIC)
  set(DM_BIN \"\${CMAKE_INSTALL_PREFIX}/bin/duskmoor\")
  message(STATUS \"Installing: \${dm_root}/share/applications/duskmoor.desktop\")
  configure_file(\"${PROJECT_SOURCE_DIR}/data/install/duskmoor.desktop.in\"
    \"\${dm_root}/share/applications/duskmoor.desktop\" @ONLY)
")
