# The header-only JSON library of the build machine (Debian's
# nlohmann-json3-dev), for a cross-build. Only the library's own headers
# reach the include path, through a folder in the build that links to them;
# the build machine's /usr/include, whose C library headers are not the
# target's, never does.
if(NOT TARGET nlohmann_json::nlohmann_json)
  set(_korveld_json_include "${CMAKE_BINARY_DIR}/cross-include")
  file(MAKE_DIRECTORY "${_korveld_json_include}")
  file(CREATE_LINK /usr/include/nlohmann "${_korveld_json_include}/nlohmann"
       SYMBOLIC)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${_korveld_json_include}")
endif()
