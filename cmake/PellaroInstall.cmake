# The install layout (GNUInstallDirs): programs in bin/, their data (pictures, help file,
# translations) in share/pellaro/, the update copier in libexec/pellaro/, the icon in the
# hicolor theme. The programs find their data relative to their own folder, so the paths
# below are also compiled in as relative paths (see config/InstallPaths.h).
include(GNUInstallDirs)

set(PELLARO_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/pellaro)
set(PELLARO_INSTALL_LIBEXECDIR ${CMAKE_INSTALL_LIBEXECDIR}/pellaro)
set(PELLARO_APP_ID com.marbeck.Pellaro)

file(RELATIVE_PATH PELLARO_BIN_TO_DATA ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/pellaro)
file(RELATIVE_PATH PELLARO_BIN_TO_ICONS ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/icons)
file(RELATIVE_PATH PELLARO_BIN_TO_COPIER ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBEXECDIR}/pellaro)

# Installed folders are world-readable whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
