/* Faults for the command-line tests, preloaded into `mites` (LD_PRELOAD).
 * Each is switched on by an environment variable the test sets:
 *
 *   MITES_TEST_READ_FAILS_AT=N   reads from files fail with EIO once N bytes were read
 *   MITES_TEST_WRITE_FAILS_AT=N  writes to files fail with ENOSPC once N bytes were written
 *   MITES_TEST_HOLD_AT=N         the first write to a file at or past N written bytes
 *   MITES_TEST_HOLD_FILE=PATH    creates PATH and waits until the test removes it
 *   MITES_TEST_NO_TMPFILE=1      opening with O_TMPFILE fails with EOPNOTSUPP, as on a
 *                                file system without unnamed files
 *   MITES_TEST_NO_RANDOM=1       getrandom fails with ENOSYS and /dev/urandom cannot be
 *                                opened, as in a sandbox without either
 *   MITES_TEST_FLIP_AT=N         the byte written at offset N (counting every file
 *                                write) reaches the file with its lowest bit flipped,
 *                                as from a bad disk or cable; the write says it went well
 *   MITES_TEST_FREE_BYTES=N      statvfs says N bytes are free, as on a nearly full disk
 *   MITES_TEST_FILE_SIZE_BITS=N  pathconf(_PC_FILESIZEBITS) says N, as a FAT-class file
 *                                system does with 32
 *
 * "Files" are regular files on descriptors above 2: the standard streams the
 * test redirects to files are never counted. */
#undef _FORTIFY_SOURCE
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

static long long setting(const char* name) {
  const char* text = getenv(name);
  if (text == NULL || *text == '\0') return -1;
  return strtoll(text, NULL, 10);
}

static void* next_symbol(const char* name) { return dlsym(RTLD_NEXT, name); }

static int counted(int fd) {
  struct stat info;
  return fd > 2 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

/* How many of count bytes may move before the limit at; -1 when none. */
static ssize_t allowance(long long at, long long done, size_t count) {
  if (at < 0) return (ssize_t)count;
  if (done >= at) return -1;
  long long left = at - done;
  return (ssize_t)((long long)count < left ? (long long)count : left);
}

static _Atomic long long bytes_read;
static _Atomic long long bytes_written;
static atomic_int held;

static void hold_here(void) {
  const char* marker = getenv("MITES_TEST_HOLD_FILE");
  if (marker == NULL || atomic_exchange(&held, 1)) return;
  int (*real_open)(const char*, int, ...);
  *(void**)&real_open = next_symbol("open");
  int fd = real_open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) close(fd);
  struct timespec pause = {0, 5 * 1000 * 1000};
  while (access(marker, F_OK) == 0) nanosleep(&pause, NULL);
}

ssize_t read(int fd, void* buffer, size_t count) {
  ssize_t (*real_read)(int, void*, size_t);
  *(void**)&real_read = next_symbol("read");
  if (!counted(fd)) return real_read(fd, buffer, count);
  ssize_t allowed = allowance(setting("MITES_TEST_READ_FAILS_AT"), bytes_read, count);
  if (allowed < 0) {
    errno = EIO;
    return -1;
  }
  ssize_t got = real_read(fd, buffer, (size_t)allowed);
  if (got > 0) bytes_read += got;
  return got;
}

ssize_t write(int fd, const void* data, size_t count) {
  ssize_t (*real_write)(int, const void*, size_t);
  *(void**)&real_write = next_symbol("write");
  if (!counted(fd)) return real_write(fd, data, count);
  long long hold_at = setting("MITES_TEST_HOLD_AT");
  if (hold_at >= 0 && bytes_written >= hold_at) hold_here();
  ssize_t allowed = allowance(setting("MITES_TEST_WRITE_FAILS_AT"), bytes_written, count);
  if (allowed < 0) {
    errno = ENOSPC;
    return -1;
  }
  long long flip_at = setting("MITES_TEST_FLIP_AT");
  ssize_t put;
  if (flip_at >= bytes_written && flip_at < bytes_written + allowed) {
    unsigned char* changed = malloc((size_t)allowed);
    if (changed == NULL) {
      errno = ENOMEM;
      return -1;
    }
    memcpy(changed, data, (size_t)allowed);
    changed[flip_at - bytes_written] ^= 1;
    put = real_write(fd, changed, (size_t)allowed);
    free(changed);
  } else {
    put = real_write(fd, data, (size_t)allowed);
  }
  if (put > 0) bytes_written += put;
  return put;
}

static int refused_tmpfile(int flags) {
  return (flags & O_TMPFILE) == O_TMPFILE && setting("MITES_TEST_NO_TMPFILE") > 0;
}

static int refused_random_device(const char* path) {
  return setting("MITES_TEST_NO_RANDOM") > 0 && path != NULL && strcmp(path, "/dev/urandom") == 0;
}

ssize_t getrandom(void* buffer, size_t length, unsigned int flags) {
  if (setting("MITES_TEST_NO_RANDOM") > 0) {
    errno = ENOSYS;
    return -1;
  }
  ssize_t (*real_getrandom)(void*, size_t, unsigned int);
  *(void**)&real_getrandom = next_symbol("getrandom");
  return real_getrandom(buffer, length, flags);
}

#define FOPEN_WRAPPER(name)                                  \
  FILE* name(const char* path, const char* mode) {           \
    if (refused_random_device(path)) {                       \
      errno = ENOENT;                                        \
      return NULL;                                           \
    }                                                        \
    FILE* (*real)(const char*, const char*);                 \
    *(void**)&real = next_symbol(#name);                     \
    return real(path, mode);                                 \
  }

FOPEN_WRAPPER(fopen)
FOPEN_WRAPPER(fopen64)

/* The mode argument is there when the flags create a file. */
static mode_t mode_argument(int flags, va_list arguments) {
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) return va_arg(arguments, mode_t);
  return 0;
}

#define OPEN_WRAPPER(name)                                   \
  int name(const char* path, int flags, ...) {               \
    va_list arguments;                                       \
    va_start(arguments, flags);                              \
    mode_t mode = mode_argument(flags, arguments);           \
    va_end(arguments);                                       \
    if (refused_tmpfile(flags)) {                            \
      errno = EOPNOTSUPP;                                    \
      return -1;                                             \
    }                                                        \
    if (refused_random_device(path)) {                       \
      errno = ENOENT;                                        \
      return -1;                                             \
    }                                                        \
    int (*real)(const char*, int, ...);                      \
    *(void**)&real = next_symbol(#name);                     \
    return real(path, flags, mode);                          \
  }

#define OPENAT_WRAPPER(name)                                 \
  int name(int folder, const char* path, int flags, ...) {   \
    va_list arguments;                                       \
    va_start(arguments, flags);                              \
    mode_t mode = mode_argument(flags, arguments);           \
    va_end(arguments);                                       \
    if (refused_tmpfile(flags)) {                            \
      errno = EOPNOTSUPP;                                    \
      return -1;                                             \
    }                                                        \
    if (refused_random_device(path)) {                       \
      errno = ENOENT;                                        \
      return -1;                                             \
    }                                                        \
    int (*real)(int, const char*, int, ...);                 \
    *(void**)&real = next_symbol(#name);                     \
    return real(folder, path, flags, mode);                  \
  }

OPEN_WRAPPER(open)
OPEN_WRAPPER(open64)
OPENAT_WRAPPER(openat)
OPENAT_WRAPPER(openat64)

int statvfs(const char* path, struct statvfs* info) {
  static int (*real_statvfs)(const char*, struct statvfs*);
  if (real_statvfs == NULL) *(void**)&real_statvfs = next_symbol("statvfs");
  const int result = real_statvfs(path, info);
  const long long free_bytes = setting("MITES_TEST_FREE_BYTES");
  if (result == 0 && free_bytes >= 0) {
    info->f_frsize = 1;
    info->f_bavail = (fsblkcnt_t)free_bytes;
  }
  return result;
}

long pathconf(const char* path, int name) {
  static long (*real_pathconf)(const char*, int);
  if (real_pathconf == NULL) *(void**)&real_pathconf = next_symbol("pathconf");
  const long long bits = setting("MITES_TEST_FILE_SIZE_BITS");
  if (name == _PC_FILESIZEBITS && bits > 0) return (long)bits;
  return real_pathconf(path, name);
}
