// Thin pass-through to the real Win32 services: one call each, the SDK's
// DWORD/HKEY/HANDLE types converted at the edge, errors from GetLastError.
#include "winapi/win32/Win32Api.h"

#include <windows.h>

#include <limits>

namespace winapi::win32 {
namespace {

// The predefined roots are sign-extended 32-bit values in 64-bit builds,
// while HKey carries them zero-extended.
HKEY ToHkey(HKey key) {
  // The cast through int32 copies the top bit upward: 0x80000002 becomes 0xFFFFFFFF80000002 in a
  // 64-bit build, the form Windows compares roots against. Without it the zero-extended value
  // would be taken for an ordinary, unknown handle.
  if (IsPredefinedKey(key)) {
    return reinterpret_cast<HKEY>(static_cast<std::intptr_t>(static_cast<std::int32_t>(key)));
  }
  return reinterpret_cast<HKEY>(key);
}

// No narrowing here, so a key from a successful open or create comes back through ToHkey with the
// same bits.
HKey FromHkey(HKEY key) { return reinterpret_cast<HKey>(key); }

HANDLE ToHandle(HFile file) { return reinterpret_cast<HANDLE>(file); }

// Must run straight after the call that failed: the next Win32 call, even a cleanup one, may
// overwrite the thread's error code.
long LastError() { return static_cast<long>(::GetLastError()); }

// Whole gigabytes at most per ReadFile/WriteFile, well inside a DWORD.
constexpr std::size_t kMaxChunk = std::size_t{1} << 30;

#ifdef LINKHORA_WINE_TESTS
// Wine has MoveFileExA; the tests switch it off to run the Windows 9x way.
bool withoutMoveFileEx = false;
#else
// A constant under the same name lets Rename use one condition in both builds.
constexpr bool withoutMoveFileEx = false;
#endif

// Null when the running Windows lacks the export, so callers test the result before calling
// through it. Kernel32 is mapped into every Win32 process, and GetModuleHandleA adds no reference
// that would need releasing.
void* Kernel32(const char* name) {
  return reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), name));
}

class Win32Modules final : public IModuleApi {
 public:
  HModule LoadLibraryA(const char* name) override { return ::LoadLibraryA(name); }

  FarProc GetProcAddress(HModule module, const char* name) override {
    return reinterpret_cast<FarProc>(::GetProcAddress(static_cast<HMODULE>(module), name));
  }

  bool FreeLibrary(HModule module) override { return ::FreeLibrary(static_cast<HMODULE>(module)) != FALSE; }

  // Takes no reference on the module, unlike LoadLibraryA, so its result must not be paired with
  // FreeLibrary.
  HModule GetModuleHandleA(const char* name) override { return ::GetModuleHandleA(name); }
};

// Registry functions return their error code directly, so nothing here asks LastError. Keys
// received through the result pointers belong to the caller, who ends them with RegCloseKey.
class Win32Registry final : public IRegistryApi {
 public:
  long RegOpenKeyExA(HKey root, const char* subKey, std::uint32_t options, std::uint32_t samDesired,
                     HKey* result) override {
    HKEY key = nullptr;
    const LONG rc = ::RegOpenKeyExA(ToHkey(root), subKey, options, samDesired, result ? &key : nullptr);
    // On failure the caller's variable keeps its old value, so the return code has to be checked
    // before the key is used.
    if (rc == ERROR_SUCCESS && result) *result = FromHkey(key);
    return rc;
  }

  long RegCreateKeyExA(HKey root, const char* subKey, std::uint32_t samDesired, HKey* result,
                       std::uint32_t* disposition) override {
    HKEY key = nullptr;
    DWORD disp = 0;
    // Success covers both a new key and one that was already there; only the disposition tells
    // them apart. It is always requested here, and handed on if the caller wants it.
    const LONG rc = ::RegCreateKeyExA(ToHkey(root), subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, samDesired,
                                      nullptr, result ? &key : nullptr, &disp);
    if (rc == ERROR_SUCCESS) {
      if (result) *result = FromHkey(key);
      if (disposition) *disposition = disp;
    }
    return rc;
  }

  long RegQueryInfoKeyA(HKey key, std::uint32_t* subKeys) override {
    DWORD count = 0;
    const LONG rc = ::RegQueryInfoKeyA(ToHkey(key), nullptr, nullptr, nullptr, subKeys ? &count : nullptr,
                                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_SUCCESS && subKeys) *subKeys = count;
    return rc;
  }

  long RegEnumKeyExA(HKey key, std::uint32_t index, char* name, std::uint32_t* nameLen) override {
    // The length means two things: on the way in the buffer size with room for the terminator, on
    // the way out the characters without it. With a 256-byte buffer and a key named "Run", 256
    // goes in and 3 comes out, so a loop must reset it before each index.
    DWORD len = nameLen ? *nameLen : 0;
    const LONG rc =
        ::RegEnumKeyExA(ToHkey(key), index, name, nameLen ? &len : nullptr, nullptr, nullptr, nullptr, nullptr);
    if (nameLen) *nameLen = len;
    return rc;
  }

  long RegQueryValueExA(HKey key, const char* valueName, std::uint32_t* type, std::uint8_t* data,
                        std::uint32_t* cbData) override {
    // Seeded with the caller's values so whatever Windows leaves alone stays so.
    DWORD valueType = type ? *type : 0;
    // Counted in bytes. It is copied back whatever the return code, because with ERROR_MORE_DATA,
    // or with null data, it carries the size the caller needs for the next attempt.
    DWORD size = cbData ? *cbData : 0;
    const LONG rc = ::RegQueryValueExA(ToHkey(key), valueName, nullptr, type ? &valueType : nullptr, data,
                                       cbData ? &size : nullptr);
    if (type) *type = valueType;
    if (cbData) *cbData = size;
    return rc;
  }

  long RegSetValueExA(HKey key, const char* valueName, std::uint32_t type, const std::uint8_t* data,
                      std::uint32_t cbData) override {
    // For string types cbData has to count the terminating null as well; the value is passed on as
    // given.
    return ::RegSetValueExA(ToHkey(key), valueName, 0, type, data, cbData);
  }

  long RegDeleteValueA(HKey key, const char* valueName) override {
    return ::RegDeleteValueA(ToHkey(key), valueName);
  }

  long RegCloseKey(HKey key) override { return ::RegCloseKey(ToHkey(key)); }
};

class Win32System final : public ISystemApi {
 public:
  std::uint32_t PlatformId() override {
    OSVERSIONINFOA info{};
    // Windows uses this size to tell which version of the structure it was given, so it must be
    // set before the call.
    info.dwOSVersionInfoSize = sizeof info;
    ::GetVersionExA(&info);
    return info.dwPlatformId;
  }

  std::uint32_t GetModuleFileNameA(HModule module, char* buffer, std::uint32_t size) override {
    return ::GetModuleFileNameA(static_cast<HMODULE>(module), buffer, size);
  }

  std::uint32_t WinExec(const char* cmdLine, int show) override {
    return ::WinExec(cmdLine, static_cast<UINT>(show));
  }

  std::uint32_t GetWindowsDirectoryA(char* buffer, std::uint32_t size) override {
    // A result below size is the length without the terminator; a larger one is the space needed,
    // terminator included. For "C:\Windows" a 260-byte buffer gives 10, a 5-byte one gives 11 and
    // no usable path.
    return ::GetWindowsDirectoryA(buffer, size);
  }

  std::uint32_t GetSystemDirectoryA(char* buffer, std::uint32_t size) override {
    return ::GetSystemDirectoryA(buffer, size);
  }

  // Both looked up at run time: imports that Windows 95 lacks would stop the
  // program from loading at all.
  std::uint32_t GetSystemWow64DirectoryA(char* buffer, std::uint32_t size) override {
    using Fn = UINT(WINAPI*)(LPSTR, UINT);
    // Looked up once, on the first call, and a null result is remembered too. The 0 returned then
    // is also the function's own failure value, so callers need no separate case.
    static const auto fn = reinterpret_cast<Fn>(Kernel32("GetSystemWow64DirectoryA"));
    return fn != nullptr ? fn(buffer, size) : 0;
  }

  std::uint32_t GetLongPathNameA(const char* path, char* buffer, std::uint32_t size) override {
    using Fn = DWORD(WINAPI*)(LPCSTR, LPSTR, DWORD);
    static const auto fn = reinterpret_cast<Fn>(Kernel32("GetLongPathNameA"));
    return fn != nullptr ? fn(path, buffer, size) : 0;
  }

  std::uint32_t GetCurrentDirectoryA(std::uint32_t size, char* buffer) override {
    return ::GetCurrentDirectoryA(size, buffer);
  }

  bool SetCurrentDirectoryA(const char* path) override { return ::SetCurrentDirectoryA(path) != FALSE; }

  // Straight from the module's resources: no version.dll, which the
  // program does not import.
  std::string VersionResource() override {
    HRSRC found = ::FindResourceA(nullptr, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16) /* RT_VERSION */);
    if (found == nullptr) return {};
    HGLOBAL loaded = ::LoadResource(nullptr, found);
    const void* data = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    if (data == nullptr) return {};
    // The explicit length matters: the block is binary and contains zero bytes, at which a plain C
    // string would end. The string is a copy; the resource memory itself belongs to the module and
    // is not freed.
    return std::string(static_cast<const char*>(data), ::SizeofResource(nullptr, found));
  }

  std::uint32_t FormatMessageA(std::uint32_t code, char* buffer, std::uint32_t size) override {
    if (buffer == nullptr || size == 0) return 0;
    // No arguments are supplied, so inserts such as %1 must be left as they stand; otherwise a
    // message containing one could not be formatted.
    const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                     buffer, size, nullptr);
    return n < size ? n : 0;
  }

  long CreateMutexA(const std::string& name) override {
    // The handle is never closed: the mutex lives as long as this process.
    HANDLE mutex = ::CreateMutexA(nullptr, FALSE, name.c_str());
    // Read even on success, since an existing mutex yields a valid handle together with
    // ERROR_ALREADY_EXISTS. The null test below must come first: only then is the code a real
    // failure.
    const long rc = LastError();
    if (mutex == nullptr) return rc;
    return rc == ERROR_ALREADY_EXISTS ? kErrorAlreadyExists : kErrorSuccess;
  }

  std::uint32_t GetTickCount() override { return ::GetTickCount(); }

  void Sleep(std::uint32_t milliseconds) override { ::Sleep(milliseconds); }

  std::uint32_t GetCurrencyFormatA(const char* number, char* buffer, std::uint32_t size) override {
    if (buffer == nullptr || size == 0) return 0;
    const int n = ::GetCurrencyFormatA(LOCALE_USER_DEFAULT, 0, number, nullptr, buffer, static_cast<int>(size));
    return n > 0 ? static_cast<std::uint32_t>(n) : 0;
  }
};

class Win32Files final : public IFileApi {
 public:
  long Open(const std::string& name, FileOpen mode, HFile* file) override {
    DWORD access = GENERIC_WRITE;
    DWORD share = FILE_SHARE_READ;
    DWORD disposition = OPEN_EXISTING;
    switch (mode) {
      case FileOpen::Read:
        // Others (and we) may be writing the file while it is read.
        access = GENERIC_READ;
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
        break;
      case FileOpen::Append:
        break;
      case FileOpen::Rewrite:
        disposition = CREATE_ALWAYS;
        break;
      case FileOpen::Create:
        disposition = CREATE_NEW;
        break;
      case FileOpen::Shared:
        // No FILE_SHARE_DELETE: Windows 95 refuses it.
        access = GENERIC_READ | GENERIC_WRITE;
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
        disposition = OPEN_ALWAYS;
        break;
    }
    *file = kInvalidFile;
    HANDLE handle = ::CreateFileA(name.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    if (mode == FileOpen::Append) {
      LONG high = 0;
      if (::SetFilePointer(handle, 0, &high, FILE_END) == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR) {
        const long rc = LastError();
        ::CloseHandle(handle);
        return rc;
      }
    }
    *file = reinterpret_cast<HFile>(handle);
    return kErrorSuccess;
  }

  long Write(HFile file, const void* data, std::size_t size) override {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
      // 2.5 GiB goes out as 1, 1 and 0.5 GiB. Size 0 never enters the loop and succeeds; after a
      // failure, earlier chunks stay written.
      const DWORD chunk = static_cast<DWORD>(size < kMaxChunk ? size : kMaxChunk);
      DWORD written = 0;
      if (!::WriteFile(ToHandle(file), bytes, chunk, &written, nullptr)) return LastError();
      // A disk file is written whole or fails; a short count means no room.
      if (written != chunk) return kErrorHandleDiskFull;
      bytes += chunk;
      size -= chunk;
    }
    return kErrorSuccess;
  }

  long Read(HFile file, void* data, std::size_t size, std::size_t* got) override {
    *got = 0;
    // One chunk per call, with no loop as in Write: got may be less than size before the end of
    // the file. Callers go on until a successful read reports 0.
    const DWORD chunk = static_cast<DWORD>(size < kMaxChunk ? size : kMaxChunk);
    DWORD read = 0;
    if (!::ReadFile(ToHandle(file), data, chunk, &read, nullptr)) return LastError();
    *got = read;
    return kErrorSuccess;
  }

  long Flush(HFile file) override { return ::FlushFileBuffers(ToHandle(file)) ? kErrorSuccess : LastError(); }

  long Close(HFile file) override { return ::CloseHandle(ToHandle(file)) ? kErrorSuccess : LastError(); }

  bool Exists(const std::string& name) override {
    // True for directories as well; false also when the attributes cannot be read for some other
    // reason.
    const DWORD attributes = ::GetFileAttributesA(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES;
  }

  bool ReadOnly(const std::string& name) override {
    const DWORD attributes = ::GetFileAttributesA(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  }

  long Delete(const std::string& name) override {
    return ::DeleteFileA(name.c_str()) ? kErrorSuccess : LastError();
  }

  std::vector<std::string> FindFiles(const std::string& pattern) override {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = ::FindFirstFileA(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
      // The system also matches short names: check the long one again.
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && MatchesPattern(data.cFileName, pattern))
        names.push_back(data.cFileName);
    } while (::FindNextFileA(find, &data));
    ::FindClose(find);
    return names;
  }

  long Truncate(HFile file, std::uint64_t size) override {
    // The offset travels in two halves: 5 GiB, 0x140000000, becomes high 1 and low 0x40000000.
    LONG high = static_cast<LONG>(size >> 32);
    if (::SetFilePointer(ToHandle(file), static_cast<LONG>(size & 0xFFFFFFFFu), &high, FILE_BEGIN) ==
            INVALID_SET_FILE_POINTER &&
        ::GetLastError() != NO_ERROR)
      return LastError();
    // SetEndOfFile cuts or extends at the current position, so the move has to come first. The
    // position stays there, and the next Write continues from the new end.
    return ::SetEndOfFile(ToHandle(file)) ? kErrorSuccess : LastError();
  }

  long LockRange(HFile file, std::uint64_t offset, std::uint64_t length) override {
    return ::LockFile(ToHandle(file), static_cast<DWORD>(offset), static_cast<DWORD>(offset >> 32),
                      static_cast<DWORD>(length), static_cast<DWORD>(length >> 32))
               ? kErrorSuccess
               : LastError();
  }

  long UnlockRange(HFile file, std::uint64_t offset, std::uint64_t length) override {
    return ::UnlockFile(ToHandle(file), static_cast<DWORD>(offset), static_cast<DWORD>(offset >> 32),
                        static_cast<DWORD>(length), static_cast<DWORD>(length >> 32))
               ? kErrorSuccess
               : LastError();
  }

  long Rename(const std::string& from, const std::string& to) override {
    // Looked up at run time: an import that Windows 95 lacks would stop the
    // program from loading at all.
    using MoveFileExFn = BOOL(WINAPI*)(LPCSTR, LPCSTR, DWORD);
    static const auto moveFileEx = reinterpret_cast<MoveFileExFn>(Kernel32("MoveFileExA"));
    if (moveFileEx != nullptr && !withoutMoveFileEx) {
      // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a
      // copy. Write-through holds the return back until the move has reached the disk.
      if (moveFileEx(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return kErrorSuccess;
      }
      const long rc = LastError();
      // Windows 9x may export the function as a stub that only reports this code, so a non-null
      // pointer is not proof enough. Any other error is final and leaves the target alone.
      if (rc != ERROR_CALL_NOT_IMPLEMENTED) return rc;
    }
    // Windows 95/98/ME have no MoveFileExA. Move first and delete the target
    // only when it stands in the way, so a missing source never costs the
    // old target.
    if (::MoveFileA(from.c_str(), to.c_str())) return kErrorSuccess;
    // Kept because the attribute checks below set an error code of their own, while the caller
    // should learn why the move failed.
    const long moveRc = LastError();
    if (::GetFileAttributesA(from.c_str()) == INVALID_FILE_ATTRIBUTES || !Exists(to)) return moveRc;
    // A source another program holds would not move after the delete
    // either: the old target stays rather than leaving none.
    const HANDLE source = ::CreateFileA(from.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Share mode 0 makes this open fail while anyone else has the source open, which is what it
    // tests. The handle must be closed again before the move, or it would block it itself.
    if (source == INVALID_HANDLE_VALUE) return LastError();
    ::CloseHandle(source);
    if (!::DeleteFileA(to.c_str())) return LastError();
    return ::MoveFileA(from.c_str(), to.c_str()) ? kErrorSuccess : LastError();
  }
};

}  // namespace

#ifdef LINKHORA_WINE_TESTS
void RenameWithoutMoveFileEx(bool on) { withoutMoveFileEx = on; }
#endif

// Here and in the three functions below, the object is built on first use, so callers in other
// static initialisers get a finished one. The classes hold no fields, so all callers can share a
// single instance.
IModuleApi& ModuleApi() {
  static Win32Modules api;
  return api;
}

IRegistryApi& RegistryApi() {
  static Win32Registry api;
  return api;
}

ISystemApi& SystemApi() {
  static Win32System api;
  return api;
}

IFileApi& FileApi() {
  static Win32Files api;
  return api;
}

}  // namespace winapi::win32
