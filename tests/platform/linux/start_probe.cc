// A program linked as the printer command is, started the way it starts:
// it reports what a program needs from the C library's start-up, one line
// each, for tests/platform/linux/start_test.cc to compare.
//
//   start_probe [ARG...]    prints what it found, then what ran at exit
#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// The constructors, in the order they ran: a plain array, set before any
// constructor runs.
char order[64];

void Preinit(int, char**, char**) { std::strcat(order, "preinit "); }
__attribute__((section(".preinit_array"),
               used)) void (*preinit_entry)(int, char**, char**) = Preinit;
__attribute__((constructor)) void Constructor() {
  std::strcat(order, "constructor ");
}
__attribute__((destructor)) void Destructor() { std::puts("exit: destructor"); }

struct StaticObject {
  StaticObject() { std::strcat(order, "object "); }
  ~StaticObject() { std::puts("exit: object"); }
};
StaticObject static_object;

void Report(const char* what, bool good) {
  std::printf("%s: %s\n", what, good ? "ok" : "wrong");
}

[[gnu::noinline]] void ThrowThroughFrames(int depth) {
  if (depth == 0) throw std::runtime_error("thrown");
  ThrowThroughFrames(depth - 1);
  asm volatile("");
}

// The string routines the start chose, against byte loops, at the sizes
// where their paths change: vector widths, the repeated-move thresholds and
// the cache-bypassing copy of big blocks.
bool StringRoutinesAgree() {
  const std::size_t sizes[] = {
      0,    1,    15,   16,     17,     127,    128,     129,
      2047, 2048, 2049, 786431, 786432, 786433, 1048576, 4194304 + 3};
  const std::size_t most = 4194304 + 3 + 64;
  std::vector<unsigned char> source(most + 8192), buffer(most + 8192);
  for (std::size_t i = 0; i < source.size(); ++i) {
    source[i] = static_cast<unsigned char>(i * 131 + (i >> 9));
  }
  for (std::size_t size : sizes) {
    for (std::size_t shift : {std::size_t{0}, std::size_t{3}}) {
      std::vector<unsigned char> copy(size + 8);
      std::memcpy(copy.data() + shift, source.data() + 1, size);
      if (std::memcmp(copy.data() + shift, source.data() + 1, size) != 0) {
        return false;
      }
      // Overlapping moves, forwards and backwards, by one byte and by 4 KiB
      // plus some.
      for (std::size_t gap : {std::size_t{1}, std::size_t{4096 + 5}}) {
        for (bool forwards : {true, false}) {
          std::memcpy(buffer.data(), source.data(), size + gap);
          unsigned char* from = buffer.data() + (forwards ? gap : 0);
          unsigned char* to = buffer.data() + (forwards ? 0 : gap);
          const unsigned char* expected = source.data() + (forwards ? gap : 0);
          std::memmove(to, from, size);
          for (std::size_t i = 0; i < size; ++i) {
            if (to[i] != expected[i]) return false;
          }
        }
      }
      std::memset(buffer.data() + shift, 0x5a, size);
      buffer[shift + size] = 0;
      for (std::size_t i = 0; i < size; ++i) {
        if (buffer[shift + i] != 0x5a) return false;
      }
      if (size > 0 && (std::strlen(reinterpret_cast<char*>(buffer.data()) +
                                   shift) != size ||
                       std::memchr(buffer.data() + shift, 0, size + 1) !=
                           buffer.data() + shift + size)) {
        return false;
      }
    }
  }
  return true;
}

#if defined(__x86_64__)
std::uint64_t ThreadWord(unsigned offset) {
  std::uint64_t word;
  asm volatile("mov %%fs:(%1), %0" : "=r"(word) : "r"(std::uint64_t{offset}));
  return word;
}
#endif

thread_local int thread_value = 7;

}  // namespace

int main(int argc, char** argv) {
  std::printf("constructors: %s\n", order);
  std::string args;
  for (int i = 1; i < argc; ++i) args += std::string(argv[i]) + " ";
  std::printf("arguments: %d %s\n", argc, args.c_str());
  const char* variable = std::getenv("START_PROBE");
  std::printf("environment: %s\n", variable != nullptr ? variable : "(none)");
  const char* library_path = std::getenv("LD_LIBRARY_PATH");
  std::printf("library path: %s\n",
              library_path != nullptr ? library_path : "(none)");
  std::printf("secure: %lu\n", getauxval(AT_SECURE));
  std::printf("standard input open: %s\n",
              fcntl(0, F_GETFD) != -1 ? "yes" : "no");

  errno = 0;
  Report("errno", close(-1) == -1 && errno == EBADF);
  Report("page size",
         getauxval(AT_PAGESZ) != 0 &&
             static_cast<long>(getauxval(AT_PAGESZ)) == sysconf(_SC_PAGESIZE));
  // The library works the size out from what the kernel passes and from the
  // processor's state size, which its start-up asks the processor for.
  Report("signal stack size", sysconf(_SC_SIGSTKSZ) >= MINSIGSTKSZ);
#if defined(__x86_64__)
  // The guards come from the kernel's random bytes: the stack's is the
  // first eight with the low byte zero, the pointers' the next eight.
  std::uint64_t random[2];
  std::memcpy(random, reinterpret_cast<const void*>(getauxval(AT_RANDOM)),
              sizeof random);
  Report("stack guard",
         ThreadWord(0x28) == (random[0] & ~0xffULL) && ThreadWord(0x28) != 0);
  Report("pointer guard", ThreadWord(0x30) == random[1]);
#endif

  bool caught = false;
  try {
    ThrowThroughFrames(5);
  } catch (const std::runtime_error& error) {
    caught = std::strcmp(error.what(), "thrown") == 0;
  }
  Report("exception", caught);

  jmp_buf jump;
  volatile int jumps = 0;
  const int back = setjmp(jump);
  if (back < 2) {
    jumps = jumps + 1;
    longjmp(jump, back + 1);
  }
  Report("long jump", back == 2 && jumps == 2);

  int in_thread = 0;
  thread_value = 9;
  std::thread worker([&in_thread] { in_thread = thread_value; });
  worker.join();
  Report("thread", in_thread == 7 && thread_value == 9);

  Report("string routines", StringRoutinesAgree());

  std::atexit([] { std::puts("exit: atexit"); });
  std::fflush(stdout);
  // Left in the buffer: the exit must write it out.
  std::printf("buffered at exit\n");
  return 3;
}
