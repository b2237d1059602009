#include "app/WorkingFolder.h"

#include <cstdint>

#include "vcl/Backend.h"
#include "vcl/SysUtils.h"
#include "winapi/WinApi.h"

namespace {
constexpr std::uint32_t kPathCapacity = 261;

// One of the system's folder queries; empty when it fails or does not fit.
template <class Query>
std::string AskFolder(Query query) {
  char buffer[kPathCapacity] = {};
  const std::uint32_t n = query(buffer, kPathCapacity);
  if (n == 0 || n >= kPathCapacity) return "";
  return std::string(buffer, n);
}

std::string Normal(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  // "C:\" keeps its backslash: it names the root, not the drive's current folder.
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}
}  // namespace

bool SameFolder(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  return AnsiCompareText(Normal(a), Normal(b)) == 0;
}

std::string ChooseWorkingFolder() {
  winapi::ISystemApi& system = winapi::System();
  const std::string current =
      AskFolder([&](char* b, std::uint32_t n) { return system.GetCurrentDirectoryA(n, b); });
  const std::string windows = AskFolder([&](char* b, std::uint32_t n) { return system.GetWindowsDirectoryA(b, n); });
  const std::string systemDir = AskFolder([&](char* b, std::uint32_t n) { return system.GetSystemDirectoryA(b, n); });
  // 64-bit Windows keeps its 32-bit programs in a system folder of their own.
  const std::string wow64 = AskFolder([&](char* b, std::uint32_t n) { return system.GetSystemWow64DirectoryA(b, n); });
  if (!SameFolder(current, windows) && !SameFolder(current, systemDir) && !SameFolder(current, wow64)) return current;

  const std::string exe = AskFolder([&](char* b, std::uint32_t n) { return system.GetModuleFileNameA(nullptr, b, n); });
  const auto slash = exe.find_last_of("\\/");
  if (slash == std::string::npos) return current;
  // "C:\linkhora.exe" lives in "C:\", not in "C:".
  std::string folder = exe.substr(0, slash == 2 && exe[1] == ':' ? 3 : slash);
  if (!system.SetCurrentDirectoryA(folder.c_str())) return current;
  return folder;
}

// ---------------------------------------------------------------- one copy per folder


std::string InstanceName(const std::string& folder) {
  std::string path;
  for (const char c : folder) {
    auto u = static_cast<unsigned char>(c);
    // Windows-1252 letters in upper case, as the file system compares names.
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) u = static_cast<unsigned char>(u - 32);
    path += u == '\\' ? '/' : static_cast<char>(u);
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // Names are limited in length: a long path goes by its hash.
  if (path.size() > 200) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : path) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    path = Format("#%016llx", static_cast<unsigned long long>(hash));
  }
  return "Linkhora:" + path;
}

namespace {
// Every copy opens the folder's lock file sharing reading and writing, so no
// reader (a backup, an indexer, a copy of the folder) can pass for a copy of
// ours, and locks one byte of it: the copy that holds the byte holds the
// folder. Windows lets it go when the copy ends, however it ends. The byte
// lies past the copy's name, written at the start, which a second copy
// reads for its show request.
const char* const kFolderLockName = "Linkhora.lck";
constexpr std::uint64_t kLockedByte = 0x10000;
// While another program holds the file and shares nothing, no copy of ours
// holds it either (its open would have kept that program out): the copy
// runs and watches the link, but writes in the folder only once it holds
// the lock, so it never writes beside one that starts meanwhile.

std::string InFolder(const std::string& folder, const char* name) {
  const std::string path = Normal(folder);
  return path + (!path.empty() && path.back() == '\\' ? "" : "\\") + name;
}

// The name a copy of ours wrote in the lock ("" while it starts).
std::string HolderName(winapi::HFile lock) {
  char text[512];
  std::size_t got = 0;
  const long rc = winapi::Files().Read(lock, text, sizeof text, &got);
  std::string name = rc == winapi::kErrorSuccess ? std::string(text, got) : "";
  if (name.compare(0, 9, "Linkhora:") != 0) name.clear();
  return name;
}
}  // namespace

namespace {
// The folder a copy waits for while another program holds its lock file.
struct TClaim {
  std::string folder, name;
  TFolderClaim state = TFolderClaim::Ours;
} claim;

// One try at the folder's lock file.
TFolderClaim TryLock(const std::string& folder, const std::string& name) {
  winapi::IFileApi& files = winapi::Files();
  const std::string lockPath = InFolder(folder, kFolderLockName);
  winapi::HFile lock = 0;
  bool writable = true;
  long openRc = files.Open(lockPath, winapi::FileOpen::Shared, &lock);
  if (openRc != winapi::kErrorSuccess) {
    // A reader that shares no writing, a read-only file or medium: the
    // byte locks all the same through a handle that only reads.
    writable = false;
    const long readRc = files.Open(lockPath, winapi::FileOpen::Read, &lock);
    if (readRc == winapi::kErrorSuccess || openRc != winapi::kErrorSharingViolation) openRc = readRc;
  }
  if (openRc == winapi::kErrorSharingViolation) return TFolderClaim::Held;
  // None can be opened (a read-only folder, a folder of that name): this
  // copy runs, as before.
  if (openRc != winapi::kErrorSuccess) return TFolderClaim::Ours;
  const long lockRc = files.LockRange(lock, kLockedByte, 1);
  if (lockRc == winapi::kErrorSuccess) {
    // Held open, never closed: the lock lasts as long as this copy.
    if (writable && files.Truncate(lock, 0) == winapi::kErrorSuccess) files.Write(lock, name.data(), name.size());
    return TFolderClaim::Ours;
  }
  const std::string holder = HolderName(lock);
  files.Close(lock);
  if (lockRc == winapi::kErrorLockViolation) {
    Backend().PostShowRequest(holder);
    return TFolderClaim::OtherCopy;
  }
  // A file system without byte-range locks lets this copy run.
  return TFolderClaim::Ours;
}
}  // namespace

bool ClaimFolder(const std::string& folder) {
  // The same folder reached by its short (8.3) name is named by its long one.
  std::string longPath(1024, '\0');
  const std::uint32_t n =
      winapi::System().GetLongPathNameA(folder.c_str(), longPath.data(), static_cast<std::uint32_t>(longPath.size()));
  longPath.resize(n > 0 && n < longPath.size() ? n : 0);
  const std::string name = InstanceName(longPath.empty() ? folder : longPath);
  const long rc = winapi::System().CreateMutexA(name);
  // Access denied: another user's copy made it. Any other failure lets this copy run.
  if (rc == winapi::kErrorAlreadyExists || rc == winapi::kErrorAccessDenied) {
    Backend().PostShowRequest(name);
    claim.state = TFolderClaim::OtherCopy;
    return false;
  }
  // Another path to the same folder (a second drive letter, a share, a
  // junction), or another computer on a shared folder, makes another name:
  // the file system itself tells, by the lock a copy holds in the folder.
  claim = {folder, name, TryLock(folder, name)};
  if (claim.state == TFolderClaim::OtherCopy) return false;
  // Held by another program: the copy runs all the same, writing nothing
  // in the folder until the lock is its own (ClaimFolderAgain).
  Backend().ListenForShowRequests(name);
  return true;
}

TFolderClaim FolderClaim() { return claim.state; }

TFolderClaim ClaimFolderAgain() {
  if (claim.state == TFolderClaim::Held) claim.state = TryLock(claim.folder, claim.name);
  return claim.state;
}

std::string FolderHeldText() {
  return Format("O arquivo %s est\xE1 em uso por outro programa.\n"
                "As linhas do registro aguardam at\xE9 que ele seja liberado.",
                kFolderLockName);
}
