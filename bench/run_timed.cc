// Runs one program in a folder, with standard input from /dev/null (or
// from FILE) and standard output to /dev/null, and prints what the run cost:
//
//   run_timed [--stdin FILE] FOLDER PROGRAM [ARGS...]
//   -> "wall_us user_us sys_us max_rss_kib exit_status"
//
// Wall time runs from before the fork to the end of wait4(); CPU times and
// the peak resident size are the child's own, from wait4()'s rusage. The
// peak includes the few pages of this runner that the child holds between
// fork and exec, so it can never read below this runner's own size.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

long long microseconds(const timespec& time) {
  return static_cast<long long>(time.tv_sec) * 1000000 + time.tv_nsec / 1000;
}

long long microseconds(const timeval& time) {
  return static_cast<long long>(time.tv_sec) * 1000000 + time.tv_usec;
}

}  // namespace

int main(int argc, char** argv) {
  const char* input = "/dev/null";
  if (argc > 2 && std::strcmp(argv[1], "--stdin") == 0) {
    input = argv[2];
    argv += 2;
    argc -= 2;
  }
  if (argc < 3) {
    std::fputs("usage: run_timed [--stdin FILE] FOLDER PROGRAM [ARGS...]\n",
               stderr);
    return 2;
  }
  timespec start;
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t child = ::fork();
  if (child < 0) {
    std::perror("run_timed: fork");
    return 1;
  }
  if (child == 0) {
    int null_device = ::open("/dev/null", O_RDWR);
    int input_file = ::open(input, O_RDONLY);
    if (null_device < 0 || input_file < 0 ||
        ::dup2(input_file, STDIN_FILENO) < 0 ||
        ::dup2(null_device, STDOUT_FILENO) < 0 || ::chdir(argv[1]) != 0) {
      std::perror("run_timed");
      ::_exit(127);
    }
    ::close(null_device);
    ::close(input_file);
    ::execv(argv[2], argv + 2);
    std::perror("run_timed: exec");
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) {
    std::perror("run_timed: wait4");
    return 1;
  }
  timespec end;
  ::clock_gettime(CLOCK_MONOTONIC, &end);
  int exit_status =
      WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%lld %lld %lld %ld %d\n",
              microseconds(end) - microseconds(start),
              microseconds(usage.ru_utime), microseconds(usage.ru_stime),
              usage.ru_maxrss, exit_status);
  return 0;
}
