# Installation in three components: Runtime (the shared library), Development (the public
# headers, the linker name of the library, a CMake package and a pkg-config file) and Tools
# (the programs with their man pages, shell completion and service files, see
# InstallTools.cmake). The package files name their paths relative to where they are
# installed, so that an installed tree can be moved.
include(CMakePackageConfigHelpers)

install(TARGETS atsms EXPORT atsmsTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
install(DIRECTORY include/atsms DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)
install(FILES ${ATSMS_GENERATED_INCLUDE_DIR}/atsms/Version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/atsms COMPONENT Development)
install(EXPORT atsmsTargets NAMESPACE atsms:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/atsms
  COMPONENT Development)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/atsmsConfig.cmake.in
  ${PROJECT_BINARY_DIR}/atsmsConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/atsms)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/atsmsConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/atsmsConfig.cmake ${PROJECT_BINARY_DIR}/atsmsConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/atsms COMPONENT Development)

# The pkg-config file finds the prefix from its own folder (${pcfiledir}); a directory
# given as an absolute path stays absolute.
set(ATSMS_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
if(NOT IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  file(RELATIVE_PATH ATSMS_PC_UP /atsms-prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /atsms-prefix)
  string(REGEX REPLACE "/$" "" ATSMS_PC_UP "${ATSMS_PC_UP}")
  set(ATSMS_PC_PREFIX "\${pcfiledir}/${ATSMS_PC_UP}")
endif()
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(ATSMS_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(ATSMS_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/atsms.pc.in ${PROJECT_BINARY_DIR}/atsms.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/atsms.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT Development)

include(${PROJECT_SOURCE_DIR}/cmake/InstallTools.cmake)
