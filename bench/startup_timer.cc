// Times whole processes: runs two commands as interleaved pairs and prints
// the median time of each, and the median and the spread (lowest, quartiles,
// highest) of the per-pair ratios.
//
//   startup_timer PAIRS COMMAND_A... -- COMMAND_B...
//
// Both commands run with standard input from and standard output to
// /dev/null; standard error is kept, so a failing command shows.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"

extern char** environ;

namespace {

double NowUs() { return static_cast<double>(tev::MonotonicNs()) / 1e3; }

// One run of `argv`, in microseconds from the spawn to the reaped exit.
double TimeOnce(const std::vector<char*>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const double start = NowUs();
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) !=
      0) {
    std::perror(argv[0]);
    std::exit(2);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double elapsed = NowUs() - start;
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s did not end with status 0\n", argv[0]);
    std::exit(2);
  }
  return elapsed;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The value a `fraction` of the way up the sorted values (nearest rank).
double Quantile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(fraction * (values.size() - 1));
  return values[rank];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s PAIRS A... -- B...\n", argv[0]);
    return 2;
  }
  const int pairs = std::atoi(argv[1]);
  std::vector<char*> a, b;
  int i = 2;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) a.push_back(argv[i]);
  for (++i; i < argc; ++i) b.push_back(argv[i]);
  if (pairs < 1 || a.empty() || b.empty()) {
    std::fprintf(stderr, "usage: %s PAIRS A... -- B...\n", argv[0]);
    return 2;
  }
  a.push_back(nullptr);
  b.push_back(nullptr);
  // A few unmeasured runs first, so both programs are in the page cache.
  for (int warm = 0; warm < 10; ++warm) {
    TimeOnce(a);
    TimeOnce(b);
  }
  std::vector<double> times_a, times_b, ratios;
  for (int pair = 0; pair < pairs; ++pair) {
    // The order within a pair alternates, so neither side always runs
    // right after the other.
    double ta, tb;
    if (pair % 2 == 0) {
      ta = TimeOnce(a);
      tb = TimeOnce(b);
    } else {
      tb = TimeOnce(b);
      ta = TimeOnce(a);
    }
    times_a.push_back(ta);
    times_b.push_back(tb);
    ratios.push_back(ta / tb);
  }
  std::printf("pairs: %d\n", pairs);
  std::printf("median %s: %.1f us\n", a[0], Median(times_a));
  std::printf("median %s: %.1f us\n", b[0], Median(times_b));
  std::printf("median ratio: %.3f\n", Median(ratios));
  std::printf(
      "ratio spread: lowest %.3f, quartiles %.3f and %.3f, highest %.3f\n",
      Quantile(ratios, 0), Quantile(ratios, 0.25), Quantile(ratios, 0.75),
      Quantile(ratios, 1));
  return 0;
}
