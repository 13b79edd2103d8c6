# A Debian package from the same install rules: `cpack -G DEB` in a build
# directory (or `scripts/install --deb`) makes duskmoor_<version>_<arch>.deb,
# installed with `apt install ./duskmoor_*.deb`. Everything goes under /usr,
# where the daemons look.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME duskmoor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${DUSKMOOR_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DUSKMOOR_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "animated night-scene screensaver")
# Lines of at most 80 columns, as Debian's policy wants them.
set(CPACK_PACKAGE_DESCRIPTION
  "A graveyard, a crypt and a witch's kitchen, painted, with drifting clouds,\n\
rain, lightning and thunder, creatures, a fire, a flock of bats and ambient\n\
sound. It runs under XScreenSaver, xsecurelock and MATE's or Xfce's\n\
screensaver, or on its own.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# The links and entries made at install time are written below DESTDIR and
# name /usr, not the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver | xsecurelock | mate-screensaver | xfce4-screensaver")
include(CPack)
