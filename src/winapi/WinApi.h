// Seams for the Windows services the program names. Each seam is a small
// interface picked once at start: the Win32 pass-through on Windows, an
// in-memory fake in tests. Results are Windows error codes (0 = success), so
// the portable code reads exactly as it would against the real API.
//
// This header must stay free of <windows.h>: constants carry a k prefix so
// they never collide with the SDK's macros in the Win32 translation units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace winapi {

using HModule = void*;
using HKey = std::uintptr_t;
using HFile = std::intptr_t;
using FarProc = void (*)();

// What Open leaves in *file when it fails (INVALID_HANDLE_VALUE).
constexpr HFile kInvalidFile = -1;

// Error codes (winerror.h values).
constexpr long kErrorSuccess = 0;
constexpr long kErrorFileNotFound = 2;
constexpr long kErrorFileExists = 80;
constexpr long kErrorPathNotFound = 3;
constexpr long kErrorAccessDenied = 5;
constexpr long kErrorInvalidHandle = 6;
constexpr long kErrorNotEnoughMemory = 8;
constexpr long kErrorHandleEof = 38;
constexpr long kErrorSharingViolation = 32;
constexpr long kErrorNotSupported = 50;
constexpr long kErrorLockViolation = 33;
constexpr long kErrorHandleDiskFull = 39;
constexpr long kErrorInvalidParameter = 87;
constexpr long kErrorDiskFull = 112;
constexpr long kErrorMoreData = 234;
constexpr long kErrorNoMoreItems = 259;
constexpr long kErrorBadPathname = 161;
constexpr long kErrorAlreadyExists = 183;

// Predefined registry roots (the values Windows uses).
constexpr HKey kHkeyClassesRoot = 0x80000000u;
constexpr HKey kHkeyCurrentUser = 0x80000001u;
constexpr HKey kHkeyLocalMachine = 0x80000002u;
constexpr HKey kHkeyUsers = 0x80000003u;
constexpr HKey kHkeyPerformanceData = 0x80000004u;
constexpr HKey kHkeyCurrentConfig = 0x80000005u;
constexpr HKey kHkeyDynData = 0x80000006u;

constexpr bool IsPredefinedKey(HKey k) { return k >= 0x80000000u && k <= 0x80000006u; }

// Access masks.
constexpr std::uint32_t kKeyQueryValue = 0x0001;
constexpr std::uint32_t kKeySetValue = 0x0002;
constexpr std::uint32_t kKeyCreateSubKey = 0x0004;
constexpr std::uint32_t kKeyEnumerateSubKeys = 0x0008;
constexpr std::uint32_t kKeyNotify = 0x0010;
constexpr std::uint32_t kKeyCreateLink = 0x0020;
constexpr std::uint32_t kKeyRead = 0x20019;
constexpr std::uint32_t kKeyWrite = 0x20006;
constexpr std::uint32_t kKeyAllAccess = 0xF003F;

// Registry value types.
constexpr std::uint32_t kRegNone = 0;
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;
constexpr std::uint32_t kRegMultiSz = 7;

// Platform identifiers of GetVersionExA.
constexpr std::uint32_t kVerPlatformWin32s = 0;
constexpr std::uint32_t kVerPlatformWin32Windows = 1;
constexpr std::uint32_t kVerPlatformWin32Nt = 2;

constexpr int kSwHide = 0;
constexpr int kSwShowNormal = 1;

// Module services: LoadLibraryA, GetProcAddress, FreeLibrary, GetModuleHandleA.
class IModuleApi {
 public:
  virtual ~IModuleApi() = default;
  virtual HModule LoadLibraryA(const char* name) = 0;
  virtual FarProc GetProcAddress(HModule module, const char* name) = 0;
  virtual bool FreeLibrary(HModule module) = 0;
  virtual HModule GetModuleHandleA(const char* name) = 0;
};

// The registry functions the program uses, with the Win32 parameter shapes
// reduced to what the callers pass.
class IRegistryApi {
 public:
  virtual ~IRegistryApi() = default;
  virtual long RegOpenKeyExA(HKey root, const char* subKey, std::uint32_t options,
                             std::uint32_t samDesired, HKey* result) = 0;
  // disposition (may be null): 1 = created, 2 = opened existing.
  virtual long RegCreateKeyExA(HKey root, const char* subKey, std::uint32_t samDesired,
                               HKey* result, std::uint32_t* disposition) = 0;
  // Only the number of subkeys is asked for; the other figures are left out.
  virtual long RegQueryInfoKeyA(HKey key, std::uint32_t* subKeys) = 0;
  // nameLen: in = capacity in characters including the NUL, out = length without it.
  virtual long RegEnumKeyExA(HKey key, std::uint32_t index, char* name, std::uint32_t* nameLen) = 0;
  // data may be null (size and type only); cbData: in = capacity, out = size.
  virtual long RegQueryValueExA(HKey key, const char* valueName, std::uint32_t* type,
                                std::uint8_t* data, std::uint32_t* cbData) = 0;
  virtual long RegSetValueExA(HKey key, const char* valueName, std::uint32_t type,
                              const std::uint8_t* data, std::uint32_t cbData) = 0;
  virtual long RegDeleteValueA(HKey key, const char* valueName) = 0;
  virtual long RegCloseKey(HKey key) = 0;
};

// Process and system services.
class ISystemApi {
 public:
  virtual ~ISystemApi() = default;
  // dwPlatformId of GetVersionExA.
  virtual std::uint32_t PlatformId() = 0;
  // GetModuleFileNameA; returns the number of characters copied (0 on failure).
  virtual std::uint32_t GetModuleFileNameA(HModule module, char* buffer, std::uint32_t size) = 0;
  // WinExec; values above 31 mean success.
  virtual std::uint32_t WinExec(const char* cmdLine, int show) = 0;
  // GetWindowsDirectoryA; returns the length, 0 on failure.
  virtual std::uint32_t GetWindowsDirectoryA(char* buffer, std::uint32_t size) = 0;
  // GetSystemDirectoryA; returns the length, 0 on failure.
  virtual std::uint32_t GetSystemDirectoryA(char* buffer, std::uint32_t size) = 0;
  // GetSystemWow64DirectoryA; 0 where there is none (32-bit Windows, or
  // one older than XP).
  virtual std::uint32_t GetSystemWow64DirectoryA(char* buffer, std::uint32_t size) = 0;
  // GetLongPathNameA; 0 on failure, and where the system has none (95, NT 4).
  virtual std::uint32_t GetLongPathNameA(const char* path, char* buffer, std::uint32_t size) = 0;
  // GetCurrentDirectoryA (the Win32 parameter order); returns the length, or
  // the size needed with its zero when the buffer is too small, 0 on failure.
  virtual std::uint32_t GetCurrentDirectoryA(std::uint32_t size, char* buffer) = 0;
  virtual bool SetCurrentDirectoryA(const char* path) = 0;
  // The bytes of the program's own version record (RT_VERSION 1), empty
  // when it has none.
  virtual std::string VersionResource() = 0;
  // FormatMessageA for a system error code in the user's language; returns
  // the number of characters stored, 0 when the system has no text.
  virtual std::uint32_t FormatMessageA(std::uint32_t code, char* buffer, std::uint32_t size) = 0;
  // CreateMutexA of a named mutex that this process holds until it ends:
  // 0 when it is new, kErrorAlreadyExists when another process made it
  // first, another code when it could not be made.
  virtual long CreateMutexA(const std::string& name) = 0;
  // Milliseconds since the system started; wraps to 0 after 49.7 days.
  virtual std::uint32_t GetTickCount() = 0;
  virtual void Sleep(std::uint32_t milliseconds) = 0;
  // GetCurrencyFormatA of the user's locale for a number written as
  // "-1234.56"; returns the characters stored with the zero, 0 on failure
  // (a buffer too small among them).
  virtual std::uint32_t GetCurrencyFormatA(const char* number, char* buffer, std::uint32_t size) = 0;
};

// Plain files, named relative to the current directory. Every call returns a
// Windows error code so the text-file layer reports what Windows would.
enum class FileOpen {
  Read,     // existing file, reading from the start
  Append,   // existing file, writing after its last byte
  Rewrite,  // create, or cut to zero length, and write
  Create,   // a new file only: kErrorFileExists when one is there
  Shared,   // reading and writing, created when missing, never cut; every
            // other opener may read and write it too
};

class IFileApi {
 public:
  virtual ~IFileApi() = default;
  virtual long Open(const std::string& name, FileOpen mode, HFile* file) = 0;
  virtual long Write(HFile file, const void* data, std::size_t size) = 0;
  // *got is 0 at the end of the file.
  virtual long Read(HFile file, void* data, std::size_t size, std::size_t* got) = 0;
  // Flush to the disk, not just to the system's cache.
  virtual long Flush(HFile file) = 0;
  virtual long Close(HFile file) = 0;
  // True for any name that is there, a folder too: a reader then fails on
  // it and says so, rather than taking it for a missing file.
  virtual bool Exists(const std::string& name) = 0;
  // The file's read-only attribute is set (false when it cannot be told).
  virtual bool ReadOnly(const std::string& name) = 0;
  virtual long Delete(const std::string& name) = 0;
  // Replaces an existing target in one step.
  virtual long Rename(const std::string& from, const std::string& to) = 0;
  // Cuts an open file back to `size` bytes, where the system lets us.
  virtual long Truncate(HFile file, std::uint64_t size);
  // LockFile / UnlockFile: a byte range of an open file that no other
  // handle may read, write or lock (kErrorLockViolation) until unlocked or
  // closed. The range may lie past the end of the file.
  virtual long LockRange(HFile file, std::uint64_t offset, std::uint64_t length);
  virtual long UnlockRange(HFile file, std::uint64_t offset, std::uint64_t length);
  // The names of the files (not folders) in the current directory that
  // match a pattern of '?' and '*', without regard to case.
  virtual std::vector<std::string> FindFiles(const std::string& pattern);
};

// '?' and '*' as FindFirstFile takes them, without regard to ASCII case.
bool MatchesPattern(const std::string& name, const std::string& pattern);

// The seams in force. Before anything sets them they are the Win32 ones in a
// Windows build and null elsewhere.
IModuleApi& Modules();
IRegistryApi& Registry();
ISystemApi& System();
IFileApi& Files();

void SetModules(IModuleApi* api);
void SetRegistry(IRegistryApi* api);
void SetSystem(ISystemApi* api);
void SetFiles(IFileApi* api);

// Installs the Win32 pass-through seams (Windows builds only).
void UseWin32Apis();

}  // namespace winapi
