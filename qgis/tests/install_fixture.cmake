# Installs the build as a user does, `cmake --install BUILD --prefix
# "$HOME/.local"`, into the home folder HOME_FOLDER, made anew: korveld in
# .local/bin, the plugin in the default QGIS profile.
#   cmake -DBUILD=build -DHOME_FOLDER=DIR -P install_fixture.cmake
file(REMOVE_RECURSE "${HOME_FOLDER}")
file(MAKE_DIRECTORY "${HOME_FOLDER}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env "HOME=${HOME_FOLDER}"
          ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${HOME_FOLDER}/.local"
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cmake --install failed: ${failed}")
endif()
