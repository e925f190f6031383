# What `cmake --install` puts in place, and the Debian package built from it by
# `cpack -G DEB` (scripts/package). Only the plug-in program and its manual
# page are installed; the simulator and the tests stay in the build tree.
include(GNUInstallDirs)

install(TARGETS quillstone RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The build keeps its debug information (build/quillstone, same build ID); the
# installed copy is stripped, so it is a few megabytes instead of sixty.
if(NOT CMAKE_STRIP)
  message(FATAL_ERROR "no strip program found: the installed program would carry its debug information")
endif()
install(CODE "
  set(_installed \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quillstone\")
  execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-all \"\${_installed}\" COMMAND_ERROR_IS_FATAL ANY)
")
install(FILES ${QST_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME quillstone)
set(CPACK_PACKAGE_VENDOR "Quillstone")
set(CPACK_PACKAGE_CONTACT "Quillstone developers <dev@quillstone.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quillstone database deployments for the norvalecloud command line")
set(CPACK_PACKAGE_DESCRIPTION "A plug-in for the norvalecloud command line: the qst namespace lists and
administers managed PostgreSQL, Redis, MongoDB, etcd, Elasticsearch and
RabbitMQ deployments.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The C library (and whatever else is linked) comes from dpkg-shlibdeps. libcurl
# (libcurl.so.4 of the OpenSSL flavour, 7.85 or later as the program checks) and
# OpenSSL (libssl.so.3) are opened at run time, which no package tool can see,
# so they are named here; ca-certificates is the trust store HTTPS is verified
# against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.85.0), libssl3, ca-certificates")
include(CPack)
