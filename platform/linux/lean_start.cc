// The printer command's own start of the C library (x86-64, glibc 2.36,
// static PIE): the C library's start-up steps in their order, less the
// processor probe.
//
// The C library's start-up asks the processor for its features and for the
// size of each cache level, through some hundred CPUID instructions. Under
// a hypervisor each of those leaves the guest and costs about 5 us, which
// was about half of a whole run of tev. What the probe chooses, the widest
// string routines and the thresholds of the big copies, tev's few hundred
// bytes a run never need: without it, each string routine is the baseline
// x86-64 one (SSE2), correct on every x86-64 processor, and the copy
// thresholds below are the library's own defaults. The rest of the start-up
// runs as the library runs it: the auxiliary vector, the tunables, the
// program's own relocation (which resolves the string routines too: a
// static PIE keeps those relocations among its own), thread-local storage,
// the stack and pointer guards, the library's early set-up, the standard
// descriptors of a set-user-ID run, the constructors, the debugger's hook,
// and the destructors at exit.
//
// One more step is left out: the jump buffer that lets the first thread end
// by pthread_exit, which tev never calls.
//
// This leans on functions inside that one version of the library, so the
// build checks the version and links this file only where it matches; any
// other target starts the ordinary way.
#include <elf.h>
#include <link.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if !defined(__x86_64__) || __GLIBC__ != 2 || __GLIBC_MINOR__ != 36
#error "the lean start is written for glibc 2.36 on x86-64"
#endif

#define TEV_LIBC_INTERNAL __attribute__((visibility("hidden")))

extern "C" {

// The C library's own start-up steps. Everything the start touches before
// the program has relocated itself is reached relative to the instruction
// pointer (hidden), never through the not yet relocated offset table.
extern char** __environ TEV_LIBC_INTERNAL;
extern void* __libc_stack_end TEV_LIBC_INTERNAL;
extern void* _dl_random TEV_LIBC_INTERNAL;
extern int __libc_enable_secure TEV_LIBC_INTERNAL;
void _dl_aux_init(ElfW(auxv_t) * auxv) TEV_LIBC_INTERNAL;
void __tunables_init(char** env) TEV_LIBC_INTERNAL;
void _dl_relocate_static_pie() TEV_LIBC_INTERNAL;
void __libc_setup_tls() TEV_LIBC_INTERNAL;
void __libc_early_init(bool initial) TEV_LIBC_INTERNAL;
void __libc_init_first(int argc, char** argv, char** env) TEV_LIBC_INTERNAL;
void __libc_check_standard_fds() TEV_LIBC_INTERNAL;
void* _dl_debug_initialize(ElfW(Addr) base, long name_space) TEV_LIBC_INTERNAL;
int __cxa_atexit(void (*function)(void*), void* argument, void* owner);
void _init() TEV_LIBC_INTERNAL;
void _fini() TEV_LIBC_INTERNAL;

using Constructor = void (*)(int, char**, char**);
using Destructor = void (*)();
extern Constructor __preinit_array_start[] TEV_LIBC_INTERNAL;
extern Constructor __preinit_array_end[] TEV_LIBC_INTERNAL;
extern Constructor __init_array_start[] TEV_LIBC_INTERNAL;
extern Constructor __init_array_end[] TEV_LIBC_INTERNAL;
extern Destructor __fini_array_start[] TEV_LIBC_INTERNAL;
extern Destructor __fini_array_end[] TEV_LIBC_INTERNAL;

// The string routines' thresholds, which the probe would have set from the
// caches it found: the library's defaults (a 32 KiB first-level data cache,
// a 1 MiB shared one) and, for the copies that bypass the cache, three
// quarters of the shared cache, as the library derives it. Each must be set:
// a big copy with a threshold of 0 would take the non-temporal path with a
// count of zero.
long int __x86_data_cache_size TEV_LIBC_INTERNAL = 32 * 1024;
long int __x86_data_cache_size_half TEV_LIBC_INTERNAL = 32 * 1024 / 2;
long int __x86_shared_cache_size TEV_LIBC_INTERNAL = 1024 * 1024;
long int __x86_shared_cache_size_half TEV_LIBC_INTERNAL = 1024 * 1024 / 2;
long int __x86_shared_non_temporal_threshold TEV_LIBC_INTERNAL =
    1024 * 1024 * 3 / 4;
long int __x86_rep_movsb_threshold TEV_LIBC_INTERNAL = 2048;
long int __x86_rep_stosb_threshold TEV_LIBC_INTERNAL = 2048;
long int __x86_rep_movsb_stop_threshold TEV_LIBC_INTERNAL = 1024 * 1024 * 3 / 4;
int __x86_string_control TEV_LIBC_INTERNAL = 0;

int __libc_start_main(int (*main)(int, char**, char**), int argc, char** argv,
                      void (*init)(), void (*fini)(), void (*rtld_fini)(),
                      void* stack_end);

}  // extern "C"

namespace {

// At exit: the program's destructors, last registered first, then its
// closing section.
void RunDestructors(void*) {
  for (std::size_t i = __fini_array_end - __fini_array_start; i > 0; --i) {
    __fini_array_start[i - 1]();
  }
  _fini();
}

void RunConstructors(Constructor* first, Constructor* last, int argc,
                     char** argv) {
  for (Constructor* each = first; each != last; ++each) {
    (*each)(argc, argv, __environ);
  }
}

}  // namespace

// Called by the C library's entry code with the kernel's stack laid out: the
// arguments, then the environment, then the auxiliary vector. The guards
// are not yet in place, so this function has none of its own (the build
// compiles the file without the stack protector).
extern "C" int __libc_start_main(int (*main)(int, char**, char**), int argc,
                                 char** argv, void (*)(), void (*)(),
                                 void (*rtld_fini)(), void* stack_end) {
  char** env = &argv[argc + 1];
  __environ = env;
  __libc_stack_end = stack_end;
  char** after_env = env;
  while (*after_env != nullptr) {
    ++after_env;
  }
  _dl_aux_init(reinterpret_cast<ElfW(auxv_t)*>(after_env + 1));
  __tunables_init(__environ);
  _dl_relocate_static_pie();
  __libc_setup_tls();

  // The kernel's 16 random bytes: the first 8, with a zero low byte that
  // stops a string overrun from reading it, guard the stack; the next 8
  // mangle the pointers that setjmp and atexit keep.
  const auto* random = static_cast<const std::uint64_t*>(_dl_random);
  const std::uint64_t stack_guard = random[0] & ~std::uint64_t{0xff};
  const std::uint64_t pointer_guard = random[1];
  asm volatile("mov %0, %%fs:0x28" : : "r"(stack_guard) : "memory");
  asm volatile("mov %0, %%fs:0x30" : : "r"(pointer_guard) : "memory");

  if (rtld_fini != nullptr) {
    __cxa_atexit(reinterpret_cast<void (*)(void*)>(rtld_fini), nullptr,
                 nullptr);
  }
  __libc_early_init(true);
  __libc_init_first(argc, argv, __environ);
  __cxa_atexit(RunDestructors, nullptr, nullptr);
  if (__libc_enable_secure != 0) {
    __libc_check_standard_fds();
  }
  RunConstructors(__preinit_array_start, __preinit_array_end, argc, argv);
  _init();
  RunConstructors(__init_array_start, __init_array_end, argc, argv);
  _dl_debug_initialize(0, 0);
  std::exit(main(argc, argv, __environ));
}
