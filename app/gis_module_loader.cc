// The GDAL module loaded at the first need, from beside the program
// (a build folder) or from ../lib/korveld beside its folder (as installed).
// Loading it takes GDAL and its hundred libraries into the process, which
// only the runs that use GDAL should pay for.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/gis_module.h"

namespace korveld {
namespace {

constexpr char kModuleName[] = "korveld-gdal.so";

// The folder of the running program, without its last "/", or empty.
std::string program_folder() {
  char path[4096];
  ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return "";
  std::string folder(path, static_cast<size_t>(length));
  return folder.substr(0, folder.rfind('/'));
}

// The module's path: the first of its two places that holds it, or empty.
std::string module_path(const std::string& folder) {
  for (const char* place : {"/", "/../lib/korveld/"}) {
    std::string path = folder + place + kModuleName;
    if (::access(path.c_str(), R_OK) == 0) return path;
  }
  return "";
}

const GisModule* load_module(std::string& why) {
  std::string folder = program_folder();
  std::string path = module_path(folder);
  if (path.empty()) {
    why = std::string(kModuleName) + " is neither in " + folder + " nor in " +
          folder + "/../lib/korveld";
    return nullptr;
  }
  // RTLD_NOW: a module that does not fit this program fails here, not in
  // the middle of a run.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    why = ::dlerror();
    return nullptr;
  }
  auto entry =
      reinterpret_cast<GisModuleEntry>(::dlsym(handle, kGisModuleEntry));
  if (entry == nullptr) {
    why = path + " has no " + kGisModuleEntry;
    ::dlclose(handle);
    return nullptr;
  }
  return entry();
}

}  // namespace

const GisModule* find_gis_module(std::string& why) {
  static std::string reason;
  static const GisModule* const module = [] {
    const GisModule* loaded = load_module(reason);
    if (loaded == nullptr) {
      std::fprintf(stderr, "korveld: GDAL's module could not be loaded: %s\n",
                   reason.c_str());
    }
    return loaded;
  }();
  why = reason;
  return module;
}

}  // namespace korveld
