# The programs' companions: in the Tools component the man pages of atsms and atsms-sim
# (gzipped, as Debian keeps them) and the shell completions of atsms; in the Service
# component the man page of atsmsd, its systemd unit and the sysusers.d entry of its user. The unit's folder is relative to the install prefix;
# the unit itself is written at install time, so that it names the program where the prefix
# of that installation puts it.
set(ATSMS_SYSTEMD_UNIT_DIR lib/systemd/system CACHE STRING
    "Folder of the systemd unit of atsmsd, relative to the install prefix")
set(ATSMS_SYSUSERS_DIR lib/sysusers.d CACHE STRING
    "Folder of the sysusers.d entry of atsmsd's user, relative to the install prefix")

set(man_pages)
foreach(program atsms atsms-sim atsmsd)
  set(target ${program})
  if(program STREQUAL "atsms")
    set(target atsms_cli)
  endif()
  if(TARGET ${target})
    list(APPEND man_pages ${program}.1)
  endif()
endforeach()

find_program(ATSMS_GZIP gzip)
set(man_files)
foreach(page IN LISTS man_pages)
  set(source ${PROJECT_SOURCE_DIR}/docs/man/${page})
  if(ATSMS_GZIP)
    set(out ${PROJECT_BINARY_DIR}/man/${page}.gz)
    # -n leaves out the name and time of the source, so that the package is reproducible.
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND ${ATSMS_GZIP} -9nc ${source} > ${out}
      DEPENDS ${source} VERBATIM)
    list(APPEND man_files ${out})
  else()
    list(APPEND man_files ${source})
  endif()
endforeach()
if(man_files)
  add_custom_target(atsms_man_pages ALL DEPENDS ${man_files})
  foreach(file IN LISTS man_files)
    set(component Tools)
    if(file MATCHES "/atsmsd\\.1")
      set(component Service)
    endif()
    install(FILES ${file} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  endforeach()
endif()

# zsh's and fish's completions call the bash completion's candidates, so the three go
# together; the folders are the ones Debian's zsh and fish read.
if(TARGET atsms_cli)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/atsms.bash-completion
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME atsms
    COMPONENT Tools)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/atsms.zsh-completion
    DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions RENAME _atsms COMPONENT Tools)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/atsms.fish-completion
    DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d RENAME atsms.fish
    COMPONENT Tools)
endif()

if(TARGET atsmsd)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/atsmsd.sysusers
    DESTINATION ${ATSMS_SYSUSERS_DIR} RENAME atsmsd.conf COMPONENT Service)
  # At install time CMAKE_INSTALL_PREFIX is the prefix of that installation, and DESTDIR
  # (which CPack sets, see Packaging.cmake) the staging folder in front of it.
  set(unit_template ${PROJECT_SOURCE_DIR}/packaging/atsmsd.service.in)
  install(CODE "
    set(bindir \"${CMAKE_INSTALL_BINDIR}\")
    if(NOT IS_ABSOLUTE \"\${bindir}\")
      set(bindir \"\${CMAKE_INSTALL_PREFIX}/\${bindir}\")
    endif()
    set(sysconfdir \"${CMAKE_INSTALL_SYSCONFDIR}\")
    if(NOT IS_ABSOLUTE \"\${sysconfdir}\")
      if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
        set(sysconfdir \"/\${sysconfdir}\")
      else()
        set(sysconfdir \"\${CMAKE_INSTALL_PREFIX}/\${sysconfdir}\")
      endif()
    endif()
    set(ATSMSD_PROGRAM \"\${bindir}/atsmsd\")
    set(ATSMSD_CONFIG \"\${sysconfdir}/atsmsd/atsmsd.toml\")
    set(unit \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ATSMS_SYSTEMD_UNIT_DIR}/atsmsd.service\")
    message(STATUS \"Installing: \${unit}\")
    configure_file(\"${unit_template}\" \"\${unit}\" @ONLY)
    " COMPONENT Service)
endif()
