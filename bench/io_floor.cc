// The I/O floor of a conversion run: the file operations that converting a
// folder of sheets cannot do without, and nothing else. The whole-run
// benchmark compares korveld with it.
//
//   io_floor LIST      (in the sheet folder)
//
// Reads shift.txt and the list; then for every listed sheet (at most 5000)
// opens NAME.tab, reads one 512-byte block of it and closes it, and writes
// the bytes of a world file under a new temporary name, which is renamed
// over NAME.TFW. No parsing of the tables, no formatting, no screen.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr int kMostSheets = 5000;
constexpr std::size_t kBlockSize = 512;

// The size and shape of a typical world file.
constexpr char kWorldFile[] =
    "         1.25 \r\n"
    "         0.0\r\n"
    "         0.0\r\n"
    "        -1.25 \r\n"
    "         3456789.00\r\n"
    "         5678901.00\r\n"
    "\x1a\r\n";

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "io_floor: %s: %s\n", what.c_str(),
               std::strerror(errno));
  std::exit(1);
}

std::string read_whole_file(const char* path) {
  int handle = ::open(path, O_RDONLY | O_CLOEXEC);
  if (handle < 0) fail(path);
  std::string bytes;
  char block[65536];
  ssize_t count;
  while ((count = ::read(handle, block, sizeof block)) > 0) {
    bytes.append(block, static_cast<std::size_t>(count));
  }
  if (count < 0) fail(path);
  ::close(handle);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: io_floor LIST\n", stderr);
    return 2;
  }
  read_whole_file("shift.txt");
  std::string list = read_whole_file(argv[1]);
  std::string suffix = ".floor-" + std::to_string(::getpid());

  std::string table;
  std::string temporary;
  std::string world_file;
  char block[kBlockSize];
  int sheets = 0;
  std::size_t at = 0;
  while (sheets < kMostSheets && at < list.size()) {
    std::size_t end = list.find_first_of(",\r\n", at);
    if (end == std::string::npos) end = list.size();
    std::string_view name(list.data() + at, end - at);
    at = end + 1;
    if (name.empty()) continue;
    ++sheets;

    table.assign(name).append(".tab");
    int handle = ::open(table.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0) fail(table);
    if (::read(handle, block, sizeof block) < 0) fail(table);
    ::close(handle);

    world_file.assign(name).append(".TFW");
    temporary.assign(".").append(world_file).append(suffix);
    handle = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    0666);
    if (handle < 0) fail(temporary);
    if (::write(handle, kWorldFile, sizeof kWorldFile - 1) !=
        static_cast<ssize_t>(sizeof kWorldFile - 1)) {
      fail(temporary);
    }
    if (::close(handle) != 0) fail(temporary);
    if (::rename(temporary.c_str(), world_file.c_str()) != 0) fail(world_file);
  }
  return 0;
}
