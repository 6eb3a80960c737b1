// SPDX-License-Identifier: MIT
/* Runs a command on a terminal of its own and types a line to it, as a user
 * answering a question would:
 *   dwyes LINE PROGRAM [ARGS...]
 * LINE (with a newline added) is waiting on the terminal when PROGRAM starts;
 * everything PROGRAM writes to the terminal goes to standard error. Exits
 * with PROGRAM's status. */
#define _GNU_SOURCE
#include <errno.h>
#include <pty.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: dwyes LINE PROGRAM [ARGS...]\n");
    return 2;
  }
  int master = -1;
  pid_t child = forkpty(&master, NULL, NULL, NULL);
  if (child < 0) {
    perror("dwyes: forkpty");
    return 2;
  }
  if (child == 0) {
    execvp(argv[2], argv + 2);
    perror("dwyes: exec");
    _exit(127);
  }
  char line[256];
  snprintf(line, sizeof line, "%s\n", argv[1]);
  if (write(master, line, strlen(line)) != (ssize_t)strlen(line)) perror("dwyes: write");
  char buffer[4096];
  for (;;) {
    ssize_t got = read(master, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  /* EIO once the program has closed the terminal */
    if (write(STDERR_FILENO, buffer, (size_t)got) != got) break;
  }
  int status = 0;
  if (waitpid(child, &status, 0) < 0) {
    perror("dwyes: waitpid");
    return 2;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
