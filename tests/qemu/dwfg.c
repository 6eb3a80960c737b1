// SPDX-License-Identifier: MIT
/* Runs a command as a terminal's foreground job would run it:
 *   dwfg PROGRAM [ARGS...]
 * A shell without job control starts a background command ("cmd &") with
 * SIGINT and SIGQUIT ignored, and a careful program keeps an ignored signal
 * ignored. A Ctrl-C reaches a foreground job with both at their defaults:
 * this puts them back, then executes PROGRAM. */
#define _GNU_SOURCE
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: dwfg PROGRAM [ARGS...]\n");
    return 2;
  }
  signal(SIGINT, SIG_DFL);
  signal(SIGQUIT, SIG_DFL);
  execvp(argv[1], argv + 1);
  perror(argv[1]);
  return 127;
}
