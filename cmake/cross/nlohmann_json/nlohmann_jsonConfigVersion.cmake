# The version of the build machine's copy decides.
include(/usr/share/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake)
