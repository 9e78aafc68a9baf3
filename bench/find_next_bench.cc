// Find next per entry over directories of 1,000 and 100,000 files: the cost
// of one FindNextEntry (with the host layer's find next behind it) should
// not grow with the directory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "utility/file_search.h"

namespace {

// Directories of generated files, made once per size, removed at exit.
class Directories {
 public:
  ~Directories() {
    for (const auto& [count, path] : made_) {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  }
  const std::string& Of(int count) {
    auto found = made_.find(count);
    if (found != made_.end()) return found->second;
    std::string path =
        (std::filesystem::temp_directory_path() / "tev-find-bench-XXXXXX")
            .string();
    if (mkdtemp(path.data()) == nullptr) throw std::runtime_error("mkdtemp");
    for (int i = 0; i < count; ++i) {
      // Half 8.3 names, half long names that get aliases.
      char name[40];
      std::snprintf(name, sizeof name,
                    i % 2 ? "F%07d.TXT" : "long-report-%d.data", i);
      const int fd = open((path + "/" + name).c_str(),
                          O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      if (fd < 0) throw std::runtime_error(name);
      close(fd);
    }
    return made_.emplace(count, path).first->second;
  }

 private:
  std::map<int, std::string> made_;
};

Directories& Made() {
  static Directories directories;
  return directories;
}

void BM_FindNextPerEntry(benchmark::State& state) {
  const std::string pattern =
      Made().Of(static_cast<int>(state.range(0))) + "/*.*";
  std::string record;
  std::int16_t status = 1;
  tev::FindFirstEntry(pattern, record, status);
  for (auto _ : state) {
    tev::FindNextEntry(record, status);
    benchmark::DoNotOptimize(record.data());
    if (status != 0) {
      state.PauseTiming();
      tev::FindFirstEntry(pattern, record, status);
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindNextPerEntry)->Arg(1000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
