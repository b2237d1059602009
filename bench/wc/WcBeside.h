// What the `wc -l` benchmarks share: our CPU time, and `wc -l`'s on the
// same files, medians of five.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>


extern char** environ;

namespace bench {

inline double CpuMs() {
  timespec t;
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// `wc -l` as a shell starts it, output thrown away: its CPU milliseconds.
inline double WcMs(const std::vector<std::string>& files) {
  std::vector<char*> argv{const_cast<char*>("wc"), const_cast<char*>("-l")};
  for (const std::string& f : files) argv.push_back(const_cast<char*>(f.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  if (posix_spawnp(&pid, "wc", &actions, nullptr, argv.data(), environ) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Prints "<name> <our CPU ms> <wc CPU ms>".
inline void Measure(const char* name, const std::vector<std::string>& files, const std::function<void()>& ours) {
  std::vector<double> us, wc;
  for (int i = 0; i < 5; ++i) {
    const double t0 = CpuMs();
    ours();
    us.push_back(CpuMs() - t0);
    wc.push_back(WcMs(files));
  }
  std::printf("%s %.3f %.3f\n", name, Median(us), Median(wc));
}

}  // namespace bench
