/* Loaded into the updater by a test (LD_PRELOAD): the second time the program opens the
   file named by KORVANE_SWAP_PATH, that file is first replaced by KORVANE_SWAP_WITH. An
   updater that reads its update file more than once would check one file and send the
   other; one that reads it once never sees the swap. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int opens;

static void SwapOnSecondOpen(const char* path) {
  const char* watched = getenv("KORVANE_SWAP_PATH");
  const char* with = getenv("KORVANE_SWAP_WITH");
  if (watched == NULL || with == NULL || path == NULL || strcmp(path, watched) != 0) return;
  if (++opens == 2) rename(with, watched);
}

#define FORWARD_OPEN(name)                                                    \
  int name(const char* path, int flags, ...) {                                \
    mode_t mode = 0;                                                          \
    if (flags & (O_CREAT | O_TMPFILE)) {                                      \
      va_list args;                                                           \
      va_start(args, flags);                                                  \
      mode = va_arg(args, mode_t);                                            \
      va_end(args);                                                           \
    }                                                                         \
    SwapOnSecondOpen(path);                                                   \
    int (*real)(const char*, int, ...) = dlsym(RTLD_NEXT, #name);             \
    return real(path, flags, mode);                                           \
  }

#define FORWARD_OPENAT(name)                                                  \
  int name(int dir, const char* path, int flags, ...) {                       \
    mode_t mode = 0;                                                          \
    if (flags & (O_CREAT | O_TMPFILE)) {                                      \
      va_list args;                                                           \
      va_start(args, flags);                                                  \
      mode = va_arg(args, mode_t);                                            \
      va_end(args);                                                           \
    }                                                                         \
    SwapOnSecondOpen(path);                                                   \
    int (*real)(int, const char*, int, ...) = dlsym(RTLD_NEXT, #name);        \
    return real(dir, path, flags, mode);                                      \
  }

#define FORWARD_FOPEN(name)                                                   \
  FILE* name(const char* path, const char* how) {                             \
    SwapOnSecondOpen(path);                                                   \
    FILE* (*real)(const char*, const char*) = dlsym(RTLD_NEXT, #name);        \
    return real(path, how);                                                   \
  }

FORWARD_OPEN(open)
FORWARD_OPEN(open64)
FORWARD_OPENAT(openat)
FORWARD_OPENAT(openat64)
FORWARD_FOPEN(fopen)
FORWARD_FOPEN(fopen64)
