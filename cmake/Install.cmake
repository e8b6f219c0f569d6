# cmake --install: the programs, the driver library for other programs to link, and the shipped data.
# Everything installed finds the rest relative to its own file (RUNPATH with $ORIGIN, and the
# platform library's data lookup), so the installation works under any prefix and can be moved.
#
#   bin/TOVIKMON, bin/tovik
#   <libdir>/libtavagent.so.<version> (+ SONAME link and development link), tavagent/TavAgent.h,
#   <libdir>/pkgconfig/tavagent.pc
#   <libdir>/tovikmon/libtovikplatform.so (private: no header, no SONAME promise)
#   share/tovikmon/registry.reg, share/tovikmon/sample-trace.log
#   share/man/man1/tovik.1, share/man/man1/TOVIKMON.1, share/bash-completion/completions/tovik
#   the desktop entry, its hicolor icon, the AppStream metainfo and the trace log's MIME type

option(TOVIK_DEBIAN_LAYOUT "Install the way a Debian package holds the files (scripts/package.sh)" OFF)

# The RUNPATH of a file installed in from_dir that finds the private and the public library folders.
function(tovik_runpath out from_dir)
  file(RELATIVE_PATH to_private ${CMAKE_INSTALL_PREFIX}/${from_dir} ${CMAKE_INSTALL_PREFIX}/${TOVIK_PRIVATE_LIBDIR})
  file(RELATIVE_PATH to_public ${CMAKE_INSTALL_PREFIX}/${from_dir} ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})
  set(paths "\$ORIGIN/${to_private}")
  if(to_public)
    list(APPEND paths "\$ORIGIN/${to_public}")
  endif()
  set(${out} "${paths}" PARENT_SCOPE)
endfunction()

tovik_runpath(tovik_bin_runpath ${CMAKE_INSTALL_BINDIR})
tovik_runpath(tovik_lib_runpath ${CMAKE_INSTALL_LIBDIR})
# DT_RUNPATH, not the older DT_RPATH, so that LD_LIBRARY_PATH still wins for a developer.
set(tovik_new_dtags "LINKER:--enable-new-dtags")

set_target_properties(TOVIKMON tovik PROPERTIES INSTALL_RPATH "${tovik_bin_runpath}")
set_target_properties(tavagent PROPERTIES
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR}
  INSTALL_RPATH "${tovik_lib_runpath}")
foreach(target TOVIKMON tovik tavagent tovikplatform)
  target_link_options(${target} PRIVATE ${tovik_new_dtags})
endforeach()

install(TARGETS TOVIKMON tovik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS tavagent LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/service/include/tavagent/TavAgent.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tavagent)
install(TARGETS tovikplatform LIBRARY DESTINATION ${TOVIK_PRIVATE_LIBDIR} NAMELINK_SKIP)

# The prefix as seen from the .pc file's own folder (pkg-config's pcfiledir), so it moves with it.
file(RELATIVE_PATH TOVIK_PC_TO_PREFIX ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
configure_file(${CMAKE_CURRENT_LIST_DIR}/tavagent.pc.in ${PROJECT_BINARY_DIR}/tavagent.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tavagent.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(FILES ${PROJECT_SOURCE_DIR}/res/registry.reg ${PROJECT_SOURCE_DIR}/res/sample-trace.log
        DESTINATION ${TOVIK_INSTALL_DATADIR})
# The product files the information sheet reads its versions from (tovik-product-files made them).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/res/system DESTINATION ${TOVIK_INSTALL_DATADIR})

if(TOVIK_DEBIAN_LAYOUT)
  install(FILES ${PROJECT_BINARY_DIR}/debian/tovik.1.gz ${PROJECT_BINARY_DIR}/debian/TOVIKMON.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  install(FILES ${PROJECT_SOURCE_DIR}/docs/man/tovik.1 ${PROJECT_SOURCE_DIR}/docs/man/TOVIKMON.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/res/completion/tovik
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# Desktop integration, all named by the application id.
set(tovik_app_id org.tovikmon.TOVIKMON)
set(tovik_desktop_dir ${PROJECT_SOURCE_DIR}/res/desktop)
install(FILES ${tovik_desktop_dir}/${tovik_app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${tovik_desktop_dir}/${tovik_app_id}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${tovik_desktop_dir}/${tovik_app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${tovik_desktop_dir}/${tovik_app_id}.mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ${tovik_app_id}.xml)

if(TOVIK_BUILD_TESTS)
  # Installs this build into a temporary prefix and runs the installed programs from there.
  add_test(NAME install_test
           COMMAND ${PROJECT_SOURCE_DIR}/tests/install/install_test.sh ${PROJECT_BINARY_DIR} "${TOVIK_SANITIZE}")
  set_tests_properties(install_test PROPERTIES TIMEOUT 60)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
