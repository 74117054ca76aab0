# The Debian package: cpack -G DEB --config <build>/CPackConfig.cmake. Its dependencies are found
# from the programs' libraries (dpkg-shlibdeps), plus the Qt plugins the window loads at run time.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "zor-monitor")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "TALVO")
set(CPACK_PACKAGE_CONTACT "ZOR Monitor developers <zor-monitor@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "monitor and usage reports of ZOR network license servers")
set(CPACK_PACKAGE_DESCRIPTION
    "ZOR Monitor shows a ZOR license server's licenses, users and configuration
live in a window (zormonitor) and makes usage reports from the server's
report log (zormonitor -createreport) or, with no server at all, from copied
log folders (zorreport). zorusage works out from the same log how full each
license was, how long licenses were held and who was refused. zor-check is a
check for Nagios, Icinga and the like, zor-exporter serves metrics for
Prometheus. The package also holds zor-setup, which registers the server type
libraries, zor-simulator, a server stand-in, zor-loggen, which writes example
day logs, and systemd units for nightly reports (zorreport@.timer), which run
sandboxed as a user of their own.
.
Removing or purging the package leaves the settings store (/etc/talvo/registry,
shared with the ZOR client software), the report definitions in
/etc/zor-monitor/reports and the reports below /var/lib/zor-monitor: they are
the administrator's own files, which the package never installed.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(ZOR_BUILD_UI)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/packaging/postinst")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
