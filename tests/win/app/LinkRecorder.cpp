// SPDX-License-Identifier: MIT
// Stands in for a browser or mail program: appends each of its arguments, one
// a line, to the file named by DW_LINK_RECORD, so that a test sees exactly
// what a link launched.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const char* path = std::getenv("DW_LINK_RECORD");
  if (!path) return 1;
  FILE* record = std::fopen(path, "ab");
  if (!record) return 1;
  for (int i = 1; i < __argc; ++i) std::fprintf(record, "%s\n", __argv[i]);
  std::fclose(record);
  return 0;
}
