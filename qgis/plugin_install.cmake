# Installs the QGIS plugin folder korveld where QGIS 3.22 finds it; run by
# `cmake --install` with the prefix it is given. QGIS looks only in the
# profile's python/plugins, in /usr/share/qgis/python/plugins and in the
# folders of QGIS_PLUGINPATH, so:
#   a prefix inside the home folder ("$HOME/.local") -> the default profile,
#       share/QGIS/QGIS3/profiles/default/python/plugins
#   any other prefix -> share/qgis/python/plugins, QGIS's own folder under
#       /usr (a Debian package too); under /usr/local or /opt QGIS finds it
#       through QGIS_PLUGINPATH, which the install says.
# KORVELD_QGIS_PLUGIN_DIR, a folder below the prefix, chooses another.
# Set before: korveld_qgis_plugin_files (the plugin's files) and
# korveld_qgis_plugin_dir (KORVELD_QGIS_PLUGIN_DIR).
set(korveld_prefix "${CMAKE_INSTALL_PREFIX}")
set(korveld_home "$ENV{HOME}")
string(LENGTH "${korveld_home}/" korveld_home_length)
string(SUBSTRING "${korveld_prefix}/" 0 ${korveld_home_length}
       korveld_prefix_start)
if(korveld_qgis_plugin_dir)
  set(korveld_plugins "${korveld_qgis_plugin_dir}")
elseif(NOT korveld_home STREQUAL "" AND NOT korveld_home STREQUAL "/" AND
       korveld_prefix_start STREQUAL "${korveld_home}/")
  set(korveld_plugins share/QGIS/QGIS3/profiles/default/python/plugins)
else()
  set(korveld_plugins share/qgis/python/plugins)
endif()
file(INSTALL DESTINATION "${korveld_prefix}/${korveld_plugins}/korveld"
     TYPE FILE FILES ${korveld_qgis_plugin_files})
if(korveld_plugins STREQUAL "share/qgis/python/plugins" AND
   NOT korveld_prefix MATCHES "^/usr/?$")
  message(STATUS "QGIS finds the korveld plugin with "
                 "QGIS_PLUGINPATH=${korveld_prefix}/${korveld_plugins}")
endif()
