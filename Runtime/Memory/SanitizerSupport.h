#pragma once

// Bump allocators hand out pieces of one system block; under AddressSanitizer
// they poison what is not handed out, so that overruns into headers or freed
// space are caught as they would be on the system heap. Header words are
// read and written through functions the sanitizer does not instrument.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ZZ_POISON_MEMORY(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define ZZ_UNPOISON_MEMORY(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#define ZZ_NO_SANITIZE_ADDRESS __attribute__((no_sanitize_address, noinline))
#else
#define ZZ_POISON_MEMORY(p, n) ((void)(p), (void)(n))
#define ZZ_UNPOISON_MEMORY(p, n) ((void)(p), (void)(n))
#define ZZ_NO_SANITIZE_ADDRESS
#endif
