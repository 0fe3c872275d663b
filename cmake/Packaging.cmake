# Debian packages with CPack, from the build folder: cpack -G DEB. One package per install
# component: libatsms<SOVERSION> (the shared library), libatsms-dev (headers, CMake and
# pkg-config files) and atsms (the programs, their man pages, the bash completion and the
# service's unit). They install under CPACK_PACKAGING_INSTALL_PREFIX, /usr by default;
# configure with -DCMAKE_INSTALL_PREFIX=/usr so that the library lands in Debian's
# multiarch folder.
set(CPACK_PACKAGE_NAME atsms)
set(CPACK_PACKAGE_VENDOR atsms)
set(CPACK_PACKAGE_CONTACT "atsms developers <atsms@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The first line of every package's description is the project's; each adds its own text.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr CACHE PATH "Prefix of the files in the packages")
# Installed with DESTDIR, so that install-time code (the systemd unit) sees the prefix the
# package puts its files under.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX ${CPACK_PACKAGING_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Runtime Development)
if(TARGET atsms_cli OR TARGET atsms-sim)
  list(APPEND CPACK_COMPONENTS_ALL Tools)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
# The packages' dependencies on Debian's libraries from the programs' own (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

set(ATSMS_DEB_LIBRARY libatsms${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${ATSMS_DEB_LIBRARY})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
string(CONCAT CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "The shared library. Its class CGSMModem sends and receives SMS text messages through a GSM modem on a "
    "serial port, with AT commands in PDU mode.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libatsms-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${ATSMS_DEB_LIBRARY} (= ${PROJECT_VERSION})")
string(CONCAT CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "The development files: the headers of libatsms, its CMake package (find_package(atsms)) and its pkg-config "
    "file.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME atsms)
string(CONCAT CPACK_DEBIAN_TOOLS_DESCRIPTION
    "The programs: atsms sends and reads SMS text messages through a GSM modem on a serial port; "
    "atsms-sim plays such a modem on a pseudo-terminal; atsmsd is a gateway service with a "
    "queue, an HTTP interface and hooks for received messages.")
if(TARGET atsmsd)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_CONTROL_EXTRA
      ${PROJECT_SOURCE_DIR}/packaging/deb/postinst
      ${PROJECT_SOURCE_DIR}/packaging/deb/prerm
      ${PROJECT_SOURCE_DIR}/packaging/deb/postrm)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "adduser")
endif()

include(CPack)
