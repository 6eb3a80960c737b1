// SPDX-License-Identifier: MIT
// Link-time replacements that keep diskhatch small and loadable on every
// Windows it is for (see the size flags in the top-level CMakeLists.txt and
// the link in stub/CMakeLists.txt).
//
// diskhatch is built without exceptions. The C++ library's own code still
// calls these helpers where it would throw (a string grown past its maximum
// size, memory exhausted) or where a checked precondition fails; defining them
// here ends the program at once and keeps the library's exception classes, its
// unwinder and its name demangler out of the stub.
#include <bits/functexcept.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <windows.h>

namespace std {

void __throw_bad_exception() { abort(); }
void __throw_bad_alloc() { abort(); }
void __throw_bad_array_new_length() { abort(); }
void __throw_bad_cast() { abort(); }
void __throw_bad_typeid() { abort(); }
void __throw_logic_error(const char*) { abort(); }
void __throw_domain_error(const char*) { abort(); }
void __throw_invalid_argument(const char*) { abort(); }
void __throw_length_error(const char*) { abort(); }
void __throw_out_of_range(const char*) { abort(); }
void __throw_out_of_range_fmt(const char*, ...) { abort(); }
void __throw_runtime_error(const char*) { abort(); }
void __throw_range_error(const char*) { abort(); }
void __throw_overflow_error(const char*) { abort(); }
void __throw_underflow_error(const char*) { abort(); }
void __throw_system_error(int) { abort(); }

void __glibcxx_assert_fail(const char*, int, const char*, const char*) noexcept { abort(); }

}  // namespace std

// Memory comes from the C library; running out of it ends the program (the
// library's operator new would throw bad_alloc and bring the unwinder along).
void* operator new(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) std::abort();
  return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace __gnu_cxx {

// The library's default terminate handler prints the demangled exception type.
void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx

// MinGW's C++ headers route snprintf to MinGW's own formatter (with its
// floating-point conversion, about 20 KB). The stub formats only "%ld" and
// "%.1f" into large enough buffers: the system C library does that as well.
extern "C" int __mingw_vsnprintf(char* buffer, size_t size, const char* format, va_list args) {
  if (size == 0) return 0;
  const int written = _vsnprintf(buffer, size, format, args);
  buffer[size - 1] = '\0';
  return written;
}

// The C++ library's mutexes (std::mutex) work through these POSIX calls.
// The POSIX thread library that provides them imports GetTickCount64, which
// Windows before Vista lacks, so that the program would not even load on the
// systems it is for. A critical section per mutex does the same; it is made
// on first use (the library's mutexes start as the static initialiser -1)
// and lives as long as the process.
namespace {

CRITICAL_SECTION* MutexSection(intptr_t* mutex) {
  volatile LONG* word = reinterpret_cast<volatile LONG*>(mutex);
  const LONG current = *word;
  if (current != -1 && current != 0) return reinterpret_cast<CRITICAL_SECTION*>(current);
  auto* section = static_cast<CRITICAL_SECTION*>(std::malloc(sizeof(CRITICAL_SECTION)));
  if (!section) std::abort();
  InitializeCriticalSection(section);
  const LONG before = InterlockedCompareExchange(word, reinterpret_cast<LONG>(section), current);
  if (before == current) return section;
  DeleteCriticalSection(section);  // another thread was first
  std::free(section);
  return reinterpret_cast<CRITICAL_SECTION*>(before);
}

}  // namespace

extern "C" int pthread_mutex_init(intptr_t* mutex, const void*) {
  *mutex = -1;
  return 0;
}

extern "C" int pthread_mutex_destroy(intptr_t* mutex) {
  const intptr_t current = *mutex;
  *mutex = -1;
  if (current != -1 && current != 0) {
    DeleteCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(current));
    std::free(reinterpret_cast<void*>(current));
  }
  return 0;
}

extern "C" int pthread_mutex_lock(intptr_t* mutex) {
  EnterCriticalSection(MutexSection(mutex));
  return 0;
}

extern "C" int pthread_mutex_unlock(intptr_t* mutex) {
  LeaveCriticalSection(MutexSection(mutex));
  return 0;
}

// GCC's crtend.o registers the program's call-frame tables at start-up
// through crtbegin.o, which diskhatch does not link (stub/CMakeLists.txt): it
// has neither those tables nor an unwinder to read them.
extern "C" void __gcc_register_frame() {}

// The C run time's start-up code applies the program's pseudo relocations
// (data that code imports from a DLL by its plain name). diskhatch has none
// (diskhatch-sections.ld fails the link otherwise), so the relocator, its
// section lookup and its error report stay out.
extern "C" char __RUNTIME_PSEUDO_RELOC_LIST__, __RUNTIME_PSEUDO_RELOC_LIST_END__;
extern "C" void _pei386_runtime_relocator() {
  if (&__RUNTIME_PSEUDO_RELOC_LIST__ != &__RUNTIME_PSEUDO_RELOC_LIST_END__) std::abort();
}

// The start-up code names the math error hook (and installs it only in the
// run time's debugging set-up); the library's one prints to standard error,
// which a window program does not have. 0 asks for the default handling.
extern "C" int _matherr(struct _exception*) { return 0; }

// The C run time's static thread-local storage support (its TLS directory,
// the callbacks the system calls for every thread, and the list of key
// destructors they run). diskhatch has no thread-local data and registers
// no key destructors, so the start-up code gets the names it refers to and
// the support stays out: no TLS callback is ever called. diskhatch-sections.ld
// fails the link if an object brings static thread-local data (the
// compiler's own emulation would bring a POSIX thread library along, which
// the import checks refuse).
extern "C" {
int __mingw_initltsdrot_force = 0;
int __mingw_initltsdyn_force = 0;
int __mingw_initltssuo_force = 0;
extern const PIMAGE_TLS_CALLBACK __dyn_tls_init_callback;
const PIMAGE_TLS_CALLBACK __dyn_tls_init_callback = nullptr;
}

// The start-up code installs this filter for exceptions nothing handles,
// keeping the one before it. The run time's own filter first hands a crash
// to a C signal handler; diskhatch installs none, and then it does just this.
extern "C" {
LPTOP_LEVEL_EXCEPTION_FILTER __mingw_oldexcpt_handler = nullptr;
LONG CALLBACK _gnu_exception_handler(EXCEPTION_POINTERS* exception) {
  return __mingw_oldexcpt_handler ? __mingw_oldexcpt_handler(exception) : EXCEPTION_CONTINUE_SEARCH;
}
}
