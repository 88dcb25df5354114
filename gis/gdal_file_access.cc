#include "gis/gdal_file_access.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "runtime/path_parts.h"

namespace korveld {
namespace {

// The file system GDAL reads through while a GdalFileAccess lives, and the
// first host failure it met. GDAL calls the handler from its C code, so
// nothing here may throw: failures are noted, and raised once GDAL is done.
struct Binding {
  int users = 0;  // the GdalFileAccess objects alive
  FileSystem* file_system = nullptr;
  FolderIndex* folders = nullptr;
  bool failed = false;
  ErrorNumber error = ErrorNumber::kDeviceIoError;
  ErrorSite site = ErrorSite::kOpenChannel;
};
Binding g_binding;

void note_error(ErrorNumber error, ErrorSite site) {
  if (g_binding.failed) return;
  g_binding.failed = true;
  g_binding.error = error;
  g_binding.site = site;
}

void note_failure(HostOperation operation, int failure, ErrorSite site) {
  note_error(
      g_binding.file_system->host_table().error_number(operation, failure),
      site);
}

// Runs a callback's `body`, which may allocate, for GDAL's C code, which no
// exception may cross: a lack of memory is noted, and GDAL gets `refused`.
template <class Result, class Body>
Result guarded(Result refused, Body body) {
  try {
    return body();
  } catch (...) {
    note_error(ErrorNumber::kOutOfMemory, ErrorSite::kMemory);
    return refused;
  }
}

// A failure that only says the name is not there is GDAL's own answer.
void note_unless_absent(int failure) {
  if (g_binding.file_system->host_table().condition(failure) !=
      HostCondition::kNotFound) {
    note_failure(HostOperation::kOpenForInput, failure,
                 ErrorSite::kOpenChannel);
  }
}

// The host path of a name GDAL hands the handler: one under the prefix,
// which GDAL passes with the prefix to some callbacks and without it to
// others, and "." for the root folder (see gdal_path()). False when no
// file system is bound.
//   "/vsikorveld/./A1.tif" -> "A1.tif"   "/vsikorveld/." -> ""
//   "/vsikorveld/maps/A1.tif" -> "maps/A1.tif"
bool host_path(const char* name, std::string& path) {
  if (g_binding.file_system == nullptr) return false;
  std::string_view text(name);
  if (text.substr(0, kGdalFilePrefix.size()) == kGdalFilePrefix) {
    text.remove_prefix(kGdalFilePrefix.size());
  }
  if (text == ".") text = {};
  if (text.substr(0, 2) == "./") text.remove_prefix(2);
  path.assign(text);
  return true;
}

// A regular file open for reading, with a position of its own.
struct OpenFile {
  FileSystem* file_system;
  int handle;
  std::uint64_t size;
  std::uint64_t position = 0;
  bool at_end = false;
};

int stat_path(const char* name, VSIStatBufL* status) {
  std::string path;
  if (!host_path(name, path)) return -1;
  FileInfo info;
  if (int failure = g_binding.file_system->describe_path(path, info)) {
    note_unless_absent(failure);
    errno = ENOENT;
    return -1;
  }
  std::memset(status, 0, sizeof *status);
  status->st_mode = info.is_regular_file       ? S_IFREG | 0444
                    : info.is_directory        ? S_IFDIR | 0555
                    : info.is_character_device ? S_IFCHR | 0444
                                               : S_IFIFO | 0444;
  status->st_size = static_cast<decltype(status->st_size)>(info.size);
  return 0;
}

int stat_file(void*, const char* name, VSIStatBufL* status, int) {
  return guarded(-1, [&] { return stat_path(name, status); });
}

void* open_path(const char* name, const char* access) {
  // Reads only: GDAL writes nothing through the program.
  if (std::strpbrk(access, "wa+") != nullptr) {
    errno = EACCES;
    return nullptr;
  }
  std::string path;
  if (!host_path(name, path)) return nullptr;
  FileSystem& file_system = *g_binding.file_system;
  // The open never waits, not even for a FIFO without a writer; what it
  // opened is then asked, and anything but a regular file refused.
  int handle = file_system.open_for_reading(path);
  if (handle < 0) {
    note_unless_absent(handle);
    errno = ENOENT;
    return nullptr;
  }
  FileInfo info;
  int status = file_system.describe(handle, info);
  if (status != 0 || !info.is_regular_file) {
    if (status != 0) {
      note_failure(HostOperation::kOpenForInput, status,
                   ErrorSite::kOpenChannel);
    }
    file_system.close(handle);
    errno = EACCES;
    return nullptr;
  }
  auto* file = new (std::nothrow) OpenFile{&file_system, handle, info.size};
  if (file == nullptr) {
    file_system.close(handle);
    note_error(ErrorNumber::kOutOfMemory, ErrorSite::kMemory);
  }
  return file;
}

// Opens only regular files, for reading only (see the header).
void* open_file(void*, const char* name, const char* access) {
  return guarded<void*>(nullptr, [&] { return open_path(name, access); });
}

std::size_t read_file(void* opened, void* buffer, std::size_t size,
                      std::size_t count) {
  OpenFile& file = *static_cast<OpenFile*>(opened);
  if (size == 0 || count == 0) return 0;
  if (count > SIZE_MAX / size) count = SIZE_MAX / size;
  const std::size_t wanted = size * count;
  char* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < wanted) {
    long got = file.file_system->read_at(file.handle, file.position + done,
                                         bytes + done, wanted - done);
    if (got < 0) {
      note_failure(HostOperation::kTransfer, static_cast<int>(got),
                   ErrorSite::kReadData);
      break;
    }
    if (got == 0) {
      file.at_end = true;
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  file.position += done;
  return done / size;
}

int seek_file(void* opened, vsi_l_offset offset, int whence) {
  OpenFile& file = *static_cast<OpenFile*>(opened);
  std::uint64_t from = whence == SEEK_CUR   ? file.position
                       : whence == SEEK_END ? file.size
                                            : 0;
  file.position = from + offset;
  file.at_end = false;
  return 0;
}

vsi_l_offset tell_file(void* opened) {
  return static_cast<OpenFile*>(opened)->position;
}

int file_at_end(void* opened) {
  return static_cast<OpenFile*>(opened)->at_end ? 1 : 0;
}

int close_file(void* opened) {
  OpenFile* file = static_cast<OpenFile*>(opened);
  int status = file->file_system->close(file->handle);
  if (status != 0) {
    note_failure(HostOperation::kTransfer, status, ErrorSite::kCloseChannel);
  }
  delete file;
  return status == 0 ? 0 : -1;
}

// A folder's listing, as GDAL reads it beside a raster to learn which of
// the files that may place it are there: from the run's one folder index,
// so that the host lists no folder twice; at most `most` names and one
// more, so that GDAL sees a folder larger than it lists (`most` 0: no
// limit). nullptr, so that GDAL asks for each file by name, when the folder
// cannot be listed.
char** read_folder(void*, const char* name, int most) {
  return guarded<char**>(nullptr, [&]() -> char** {
    std::string path;
    if (!host_path(name, path)) return nullptr;
    if (!path.empty() && path.back() != '/') path += '/';
    std::vector<std::string> names;
    std::size_t limit =
        most > 0 ? static_cast<std::size_t>(most) + 1 : SIZE_MAX;
    if (!g_binding.folders->add_names(path, limit, names)) return nullptr;
    char** list =
        static_cast<char**>(CPLCalloc(names.size() + 1, sizeof(char*)));
    for (std::size_t i = 0; i < names.size(); ++i) {
      list[i] = CPLStrdup(names[i].c_str());
    }
    return list;
  });
}

void install_handler() {
  static const bool installed = [] {
    VSIFilesystemPluginCallbacksStruct* callbacks =
        VSIAllocFilesystemPluginCallbacksStruct();
    callbacks->stat = stat_file;
    callbacks->open = open_file;
    callbacks->read = read_file;
    callbacks->seek = seek_file;
    callbacks->tell = tell_file;
    callbacks->eof = file_at_end;
    callbacks->close = close_file;
    callbacks->read_dir = read_folder;
    // No buffer or cache of GDAL's: every read reaches the file system.
    callbacks->nBufferSize = 0;
    callbacks->nCacheSize = 0;
    // GDAL keeps the prefix's pointer: the literal's own, which lasts.
    VSIInstallPluginHandler(kGdalFilePrefix.data(), callbacks);
    VSIFreeFilesystemPluginCallbacksStruct(callbacks);
    return true;
  }();
  static_cast<void>(installed);
}

}  // namespace

GdalFileAccess::GdalFileAccess(FileSystem& file_system, FolderIndex& folders) {
  install_handler();
  if (g_binding.users++ == 0) {
    g_binding.file_system = &file_system;
    g_binding.folders = &folders;
  }
}

GdalFileAccess::~GdalFileAccess() {
  if (--g_binding.users == 0) g_binding = Binding{};
}

std::string GdalFileAccess::gdal_path(std::string_view path) {
  std::string name(kGdalFilePrefix);
  // A file of the root folder goes by "./", so that its folder's name,
  // which GDAL takes to list it, still begins with the whole prefix.
  if (path.empty() || path.front() != '/') name += "./";
  name += path;
  return name;
}

void GdalFileAccess::raise_failure() {
  if (!g_binding.failed) return;
  g_binding.failed = false;
  raise_error(g_binding.error, g_binding.site);
}

FileSystem& GdalFileAccess::file_system() { return *g_binding.file_system; }

}  // namespace korveld
