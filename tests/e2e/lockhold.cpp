// lockhold.exe: another program with a file open, for the end-to-end
// scenarios of the folder lock.
//
//   lockhold FILE none|read SIGNAL RELEASE
//
// Opens FILE (which must exist) sharing nothing ("none": reading and
// writing asked) or for reading sharing only reading ("read", as a backup
// or a copy opens it), creates SIGNAL once it holds the file, and holds it
// until RELEASE exists, then closes it and deletes SIGNAL. Exit code 0, or 1 when the file could not be opened
// (its error code on stderr).
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 5 || (std::strcmp(argv[2], "none") != 0 && std::strcmp(argv[2], "read") != 0)) {
    std::fprintf(stderr, "usage: lockhold FILE none|read SIGNAL RELEASE\n");
    return 2;
  }
  const bool none = std::strcmp(argv[2], "none") == 0;
  HANDLE file = CreateFileA(argv[1], none ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ, none ? 0 : FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "lockhold: %s: error %lu\n", argv[1], GetLastError());
    return 1;
  }
  HANDLE signal = CreateFileA(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (signal != INVALID_HANDLE_VALUE) CloseHandle(signal);
  while (GetFileAttributesA(argv[4]) == INVALID_FILE_ATTRIBUTES) Sleep(50);
  CloseHandle(file);
  DeleteFileA(argv[3]);
  return 0;
}
