// A small disk for the tests of a full or write-protected disk: a tmpfs of
// a chosen size, mounted on a folder in a mount namespace of the test
// process's own, which only Linux gives (and only to root).
#ifndef KORVELD_TESTS_SUPPORT_SMALL_DISK_H_
#define KORVELD_TESTS_SUPPORT_SMALL_DISK_H_

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace korveld::testing {

#if defined(_WIN32)
inline constexpr const char* kNoSmallDisk =
    "a small disk needs a tmpfs in a private mount namespace (Linux only)";
class SmallDisk {
 public:
  SmallDisk(std::string, std::string_view) {}
  bool mounted() const { return false; }
  bool make_read_only() { return false; }
  void fill(std::string_view) {}
};
#else
inline constexpr const char* kNoSmallDisk =
    "cannot mount a small tmpfs here (needs root)";

// A tmpfs of `size` mounted on a folder for one test, in a mount namespace
// of the test process's own, so nothing outside ever sees it. Needs root.
class SmallDisk {
 public:
  SmallDisk(std::string path, std::string_view size) : path_(std::move(path)) {
    static const bool private_mounts =
        ::unshare(CLONE_NEWNS) == 0 &&
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    std::string options = "size=" + std::string(size);
    mounted_ = private_mounts && ::mount("tmpfs", path_.c_str(), "tmpfs", 0,
                                         options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }

  bool make_read_only() {
    return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY,
                   nullptr) == 0;
  }

  // Takes all the room left with a file called `name`.
  void fill(std::string_view name) {
    int handle = ::open((path_ + "/" + std::string(name)).c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(handle, 0);
    const std::string block(4096, 'x');
    while (::write(handle, block.data(), block.size()) > 0) {
    }
    ::close(handle);
  }

 private:
  std::string path_;
  bool mounted_ = false;
};
#endif  // _WIN32

}  // namespace korveld::testing

#endif  // KORVELD_TESTS_SUPPORT_SMALL_DISK_H_
