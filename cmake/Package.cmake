# scripts/package.sh: a Debian package of the installation (cpack -G DEB), its dependencies found
# by dpkg-shlibdeps from the libraries the programs load.
set(CPACK_PACKAGE_NAME tovikmon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "TOVIKMON for Linux")
set(CPACK_PACKAGE_CONTACT "TOVIKMON for Linux developers <tovikmon@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "diagnostics for an ISDN basic-rate adapter")
set(CPACK_PACKAGE_DESCRIPTION
    "TOVIKMON shows the card status and the line and link statistics of an\n\
ISDN basic-rate adapter, captures a live trace of its D channel and\n\
decodes every LAPD frame and Q.931 message of it. The tovik command\n\
reads, lists and converts the trace logs from a shell. The package holds\n\
the desktop program, the tovik command, the driver library libtavagent\n\
with its header and pkg-config file, and a simulated adapter driver.")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no linked library names them: the display plug-in and the SVG drawing
# of the tool bar and icons (Qt plug-ins), and libpcap.so.0.8 (interop/PcapLibrary; 0.9.8 is the
# oldest version of every function it takes). dpkg-shlibdeps adds the linked ones to these.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6, libpcap0.8 (>= 0.9.8)")
# The platform library is inside the package: dpkg-shlibdeps finds it there.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_PREFIX}/${TOVIK_PRIVATE_LIBDIR})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# ldconfig also runs from a trigger (CPack adds its own ldconfig calls to postinst and postrm).
file(WRITE ${PROJECT_BINARY_DIR}/debian/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/triggers)
set(CPACK_STRIP_FILES ON)

# The Debian layout (scripts/package.sh): compressed manual pages, the changelog and copyright.
if(TOVIK_DEBIAN_LAYOUT)
  set(tovik_docdir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
  foreach(source docs/man/tovik.1 docs/man/TOVIKMON.1 res/debian/changelog)
    get_filename_component(name ${source} NAME)
    execute_process(COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/${source}
                    OUTPUT_FILE ${PROJECT_BINARY_DIR}/debian/${name}.gz COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  install(FILES ${PROJECT_BINARY_DIR}/debian/changelog.gz ${PROJECT_SOURCE_DIR}/res/debian/copyright
          DESTINATION ${tovik_docdir})
endif()

include(CPack)
