// The GDAL module loaded at the first need, from beside the program
// (a build folder) or from ../lib/korveld beside its folder (as installed).
// Loading it takes GDAL and its hundred libraries into the process, which
// only the runs that use GDAL should pay for. Every host call it makes,
// and its message, go through the file-system seam.
#include <string>
#include <string_view>

#include "app/gis_module.h"
#include "runtime/path_parts.h"

namespace korveld {
namespace {

constexpr char kModuleName[] = "korveld-gdal.so";

// The module's path: the first of its two places that holds it, or empty.
std::string module_path(FileSystem& file_system, const std::string& folder) {
  for (const char* place : {"/", "/../lib/korveld/"}) {
    std::string path = folder + place + kModuleName;
    FileInfo info;
    if (file_system.describe_path(path, info) == 0 && info.is_regular_file) {
      return path;
    }
  }
  return "";
}

const GisModule* load_module(FileSystem& file_system, std::string& why) {
  std::string program = file_system.program_path();
  std::string folder(folder_of(program));
  if (!folder.empty()) folder.pop_back();  // its last "/"
  std::string path = module_path(file_system, folder);
  if (path.empty()) {
    why = std::string(kModuleName) + " is neither in " + folder + " nor in " +
          folder + "/../lib/korveld";
    return nullptr;
  }
  // Nothing but the build is asked of a module before it is known to be of
  // this build.
  auto build = reinterpret_cast<GisModuleBuildEntry>(
      file_system.load_module(path, kGisModuleBuildEntry, why));
  if (build == nullptr) return nullptr;
  if (std::string_view(build()) != KORVELD_BUILD) {
    why = path + " is of another build of korveld (" + build() +
          "; this one is " KORVELD_BUILD ")";
    return nullptr;
  }
  auto entry = reinterpret_cast<GisModuleEntry>(
      file_system.load_module(path, kGisModuleEntry, why));
  return entry == nullptr ? nullptr : entry();
}

}  // namespace

const GisModule* find_gis_module(FileSystem& file_system, std::string& why) {
  static std::string reason;
  static const GisModule* const module = [&file_system] {
    const GisModule* loaded = load_module(file_system, reason);
    if (loaded == nullptr) {
      tell_standard_error(
          file_system,
          "korveld: GDAL's module could not be loaded: " + reason + "\n");
    }
    return loaded;
  }();
  why = reason;
  return module;
}

}  // namespace korveld
