# Debian packages with CPack, from the build folder: cpack -G DEB. One package per install
# component: libatsms<SOVERSION> (Runtime: the shared library), libatsms-dev (Development:
# headers, CMake and pkg-config files), atsms (Tools: the tool and the simulator, their man
# pages and shell completions), atsmsd (Service: the gateway, its unit and its user) and
# python3-atsms (Python: the Python package over libatsms). They install under
# CPACK_PACKAGING_INSTALL_PREFIX, /usr by default; configure with -DCMAKE_INSTALL_PREFIX=/usr
# so that the library lands in Debian's multiarch folder.
set(ATSMS_PACKAGE_MAINTAINER "atsms developers <atsms@example.org>" CACHE STRING
    "Maintainer of the Debian packages, as \"Name <address>\"")
set(CPACK_PACKAGE_NAME atsms)
set(CPACK_PACKAGE_VENDOR atsms)
set(CPACK_PACKAGE_CONTACT "${ATSMS_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Every package's description below begins with its own synopsis line; an empty summary
# keeps CPack from putting the project's in front of it.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr CACHE PATH "Prefix of the files in the packages")
# Installed with DESTDIR, so that install-time code (the systemd unit) sees the prefix the
# package puts its files under.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX ${CPACK_PACKAGING_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Runtime Development Python)
if(TARGET atsms_cli OR TARGET atsms-sim)
  list(APPEND CPACK_COMPONENTS_ALL Tools)
endif()
if(TARGET atsmsd)
  list(APPEND CPACK_COMPONENTS_ALL Service)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
# The packages' dependencies on Debian's libraries from the programs' own (dpkg-shlibdeps),
# so that a library the service links later needs no line here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

set(ATSMS_DEB_LIBRARY libatsms${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${ATSMS_DEB_LIBRARY})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libatsms-dev)
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME atsms)
set(CPACK_DEBIAN_SERVICE_PACKAGE_NAME atsmsd)
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-atsms)

# Descriptions as Debian writes them: a synopsis, then lines of at most 79 characters.
string(CONCAT CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "send and receive SMS through a GSM modem - shared library\n"
    "libatsms sends and receives SMS text messages through a GSM modem (or a phone\n"
    "acting as one) on a serial port, with AT commands in PDU mode. Its class\n"
    "CGSMModem and its C interface (atsms_*) are the public face.")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)

string(CONCAT CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "send and receive SMS through a GSM modem - development files\n"
    "The headers of libatsms (the class CGSMModem and the C interface), its CMake\n"
    "package for find_package(atsms) and its pkg-config file.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${ATSMS_DEB_LIBRARY} (= ${PROJECT_VERSION})")

string(CONCAT CPACK_DEBIAN_TOOLS_DESCRIPTION
    "send and receive SMS through a GSM modem - command-line tool\n"
    "atsms sends, lists, reads, deletes and waits for SMS text messages through a\n"
    "GSM modem on a serial port; atsms-sim plays such a modem on a\n"
    "pseudo-terminal, for trying and testing without one.")

string(CONCAT CPACK_DEBIAN_SERVICE_DESCRIPTION
    "SMS gateway service for GSM modems\n"
    "atsmsd sends and receives SMS text messages through GSM modems on serial ports:\n"
    "a queue in SQLite or PostgreSQL, an HTTP JSON interface and hooks for received\n"
    "messages. It runs as the user atsmsd under systemd.")
set(CPACK_DEBIAN_SERVICE_PACKAGE_DEPENDS "adduser")

string(CONCAT CPACK_DEBIAN_PYTHON_DESCRIPTION
    "send and receive SMS through a GSM modem - Python 3 package\n"
    "The Python package atsms over the C interface of libatsms: a Modem class that\n"
    "sends, lists, reads and deletes SMS text messages through a GSM modem on a\n"
    "serial port.")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3, ${ATSMS_DEB_LIBRARY} (>= ${PROJECT_VERSION})")

# The library's cache is refreshed by dpkg's ldconfig trigger. CPack writes maintainer
# scripts that call ldconfig for a library under /usr/lib unless the package brings its own
# postinst and postrm: it takes the names from this list and adds only files that exist,
# so these two names, which name no file, just keep it from writing them.
configure_file(${PROJECT_SOURCE_DIR}/packaging/deb/libatsms.triggers
  ${PROJECT_BINARY_DIR}/packaging/libatsms/triggers COPYONLY)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
    ${PROJECT_BINARY_DIR}/packaging/libatsms/triggers
    ${PROJECT_BINARY_DIR}/packaging/libatsms/no-such-file/postinst
    ${PROJECT_BINARY_DIR}/packaging/libatsms/no-such-file/postrm)

if(TARGET atsmsd)
  # Maintainer scripts under their Debian names, in a folder of their own.
  set(CPACK_DEBIAN_SERVICE_PACKAGE_CONTROL_EXTRA)
  foreach(script postinst prerm postrm)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/deb/atsmsd.${script}
      ${PROJECT_BINARY_DIR}/packaging/atsmsd/${script} COPYONLY)
    list(APPEND CPACK_DEBIAN_SERVICE_PACKAGE_CONTROL_EXTRA
      ${PROJECT_BINARY_DIR}/packaging/atsmsd/${script})
  endforeach()
  set(CPACK_DEBIAN_SERVICE_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

# Each package's copyright (machine-readable) and changelog under /usr/share/doc/PACKAGE.
# They and the Python package belong to the packages only: EXCLUDE_FROM_ALL keeps them out
# of a plain cmake --install, while CPack installs its components one by one.
set(ATSMS_DEB_CHANGELOG ${PROJECT_BINARY_DIR}/packaging/changelog)
configure_file(${PROJECT_SOURCE_DIR}/packaging/deb/changelog.in ${ATSMS_DEB_CHANGELOG} @ONLY)
find_program(ATSMS_GZIP gzip)
if(ATSMS_GZIP)
  add_custom_command(OUTPUT ${ATSMS_DEB_CHANGELOG}.gz
    COMMAND ${ATSMS_GZIP} -9nc ${ATSMS_DEB_CHANGELOG} > ${ATSMS_DEB_CHANGELOG}.gz
    DEPENDS ${ATSMS_DEB_CHANGELOG} VERBATIM)
  add_custom_target(atsms_deb_changelog ALL DEPENDS ${ATSMS_DEB_CHANGELOG}.gz)
  set(ATSMS_DEB_CHANGELOG ${ATSMS_DEB_CHANGELOG}.gz)
endif()
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${component} upper)
  set(doc ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/deb/copyright DESTINATION ${doc}
    COMPONENT ${component} EXCLUDE_FROM_ALL)
  install(FILES ${ATSMS_DEB_CHANGELOG} DESTINATION ${doc} RENAME changelog.gz
    COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/python/atsms
  DESTINATION lib/python3/dist-packages COMPONENT Python EXCLUDE_FROM_ALL
  FILES_MATCHING PATTERN "*.py" PATTERN "__pycache__" EXCLUDE)

include(CPack)
