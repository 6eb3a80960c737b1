// SPDX-License-Identifier: MIT
/* Leaves sectors in the page cache that never reached the medium, then runs
 * a command while they are still there:
 *   dwstale DEVICE PROGRAM [ARGS...]
 * The device is opened without waiting for a medium (O_NONBLOCK), which the
 * floppy driver allows even on a write-protected disk; the write of the
 * first 20 sectors "succeeds" into the cache and only the flush fails. The
 * handle stays open while PROGRAM runs, so the kernel keeps those pages.
 * Prints what the write and the flush reported; exits with PROGRAM's status. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: dwstale DEVICE PROGRAM [ARGS...]\n");
    return 2;
  }
  int fd = open(argv[1], O_RDWR | O_NONBLOCK);
  if (fd < 0) {
    fprintf(stderr, "dwstale: open %s: %s\n", argv[1], strerror(errno));
    return 2;
  }
  static unsigned char junk[20 * 512];
  memset(junk, 0x5A, sizeof junk);
  ssize_t put = pwrite(fd, junk, sizeof junk, 0);
  int flushed = fsync(fd);
  fprintf(stderr, "dwstale: write %zd, fsync %d (%s)\n", put, flushed, flushed ? strerror(errno) : "ok");
  pid_t child = fork();
  if (child == 0) {
    close(fd);
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  close(fd);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
