// SPDX-License-Identifier: MIT
/* Runs a command and records its wall-clock time and peak memory:
 *   dwtime OUTFILE PROGRAM [ARGS...]
 * appends "seconds peak_kB exit_status" to OUTFILE. The peak is the largest
 * resident set of the program or any process it waited for (a pipeline run
 * through sh -c reports its largest member). Exits with the program's status. */
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Now(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: dwtime OUTFILE PROGRAM [ARGS...]\n");
    return 2;
  }
  double start = Now();
  pid_t child = fork();
  if (child < 0) {
    perror("dwtime: fork");
    return 2;
  }
  if (child == 0) {
    execvp(argv[2], argv + 2);
    perror("dwtime: exec");
    _exit(127);
  }
  int status = 0;
  if (waitpid(child, &status, 0) < 0) {
    perror("dwtime: waitpid");
    return 2;
  }
  double seconds = Now() - start;
  struct rusage usage;
  getrusage(RUSAGE_CHILDREN, &usage);
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  FILE* out = fopen(argv[1], "a");
  if (!out) {
    perror("dwtime: output");
    return 2;
  }
  fprintf(out, "%.6f %ld %d\n", seconds, usage.ru_maxrss, code);
  fclose(out);
  return code;
}
