# Installation: the public headers, the shared library, a CMake package and a pkg-config file.
include(CMakePackageConfigHelpers)

install(TARGETS atsms EXPORT atsmsTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY include/atsms DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT atsmsTargets NAMESPACE atsms:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/atsms)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/atsmsConfig.cmake.in
  ${PROJECT_BINARY_DIR}/atsmsConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/atsms)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/atsmsConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/atsmsConfig.cmake ${PROJECT_BINARY_DIR}/atsmsConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/atsms)

configure_file(${PROJECT_SOURCE_DIR}/cmake/atsms.pc.in ${PROJECT_BINARY_DIR}/atsms.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/atsms.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
