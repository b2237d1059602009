// The Win32 seams against the real system (under Wine here). The file and
// registry scripts also run against the fakes: both must answer alike, so
// the fakes the other tests trust behave like Windows.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "vcl/SysUtils.h"
#include "winapi/WinApi.h"
#include "support/fakes/FakeFiles.h"
#include "support/fakes/FakeRegistry.h"
#include "support/fakes/FakeSystem.h"
#include "winapi/win32/Win32Api.h"

using winapi::FileOpen;
using winapi::HFile;
using winapi::HKey;

namespace {

// Step by step, so a difference names its step however long the script.
void ExpectSameAnswers(const std::vector<std::string>& real, const std::vector<std::string>& simulated) {
  for (std::size_t i = 0; i < std::max(real.size(), simulated.size()); ++i)
    EXPECT_EQ(i < real.size() ? real[i] : "<none>", i < simulated.size() ? simulated[i] : "<none>") << "step " << i;
}

// ---------------------------------------------------------------- files

std::string Line(const std::string& what, long rc) { return what + " = " + std::to_string(rc); }

// Every answer of a run of file operations, one line each.
std::vector<std::string> FileScript(winapi::IFileApi& files, const std::function<void(const char*)>& makeDirectory) {
  std::vector<std::string> log;
  HFile a = winapi::kInvalidFile;
  HFile b = winapi::kInvalidFile;
  const auto open = [&](const char* name, FileOpen mode, HFile* file, const char* what) {
    log.push_back(Line(std::string(what) + " " + name, files.Open(name, mode, file)));
  };
  const auto write = [&](HFile file, const std::string& text, const char* what) {
    log.push_back(Line(what, files.Write(file, text.data(), text.size())));
  };
  const auto read = [&](HFile file, const char* what) {
    char buffer[64];
    std::size_t got = 99;
    const long rc = files.Read(file, buffer, sizeof buffer, &got);
    log.push_back(Line(std::string(what) + " '" + std::string(buffer, rc == 0 ? got : 0) + "'", rc));
  };

  log.push_back(files.Exists("a.tvx") ? "a exists" : "no a");
  open("a.tvx", FileOpen::Read, &a, "read");
  log.push_back(a == winapi::kInvalidFile ? "invalid" : "a handle");
  open("a.tvx", FileOpen::Append, &a, "append");

  open("a.tvx", FileOpen::Rewrite, &a, "rewrite");
  write(a, "one\r\n", "write");
  log.push_back(Line("flush", files.Flush(a)));
  log.push_back(Line("close", files.Close(a)));
  open("A.TVX", FileOpen::Append, &a, "append");
  write(a, "two\r\n", "write");

  // While a is open for writing.
  open("a.tvx", FileOpen::Append, &b, "second writer");
  open("a.tvx", FileOpen::Read, &b, "reader");
  read(b, "read");
  read(b, "read at end");
  write(b, "x", "write on reader");
  log.push_back(Line("flush reader", files.Flush(b)));
  log.push_back(Line("close reader", files.Close(b)));
  read(a, "read on writer");
  log.push_back(Line("delete open", files.Delete("a.tvx")));
  log.push_back(Line("rename open", files.Rename("a.tvx", "c.tvx")));
  open("b.tvx", FileOpen::Rewrite, &b, "rewrite");
  write(b, "bee", "write");
  log.push_back(Line("close", files.Close(b)));
  log.push_back(Line("rename onto open", files.Rename("b.tvx", "a.tvx")));
  log.push_back(Line("close", files.Close(a)));

  log.push_back(Line("rename over", files.Rename("b.tvx", "a.tvx")));
  log.push_back(files.Exists("b.tvx") ? "b exists" : "no b");
  open("a.tvx", FileOpen::Read, &a, "read");
  read(a, "read");
  log.push_back(Line("close", files.Close(a)));
  log.push_back(Line("rename missing", files.Rename("b.tvx", "a.tvx")));
  log.push_back(Line("delete", files.Delete("a.tvx")));
  log.push_back(Line("delete again", files.Delete("a.tvx")));

  makeDirectory("d.tvx");
  log.push_back(files.Exists("d.tvx") ? "d exists" : "no d");
  open("d.tvx", FileOpen::Read, &a, "read dir");
  open("d.tvx", FileOpen::Rewrite, &a, "rewrite dir");
  log.push_back(Line("delete dir", files.Delete("d.tvx")));
  open("e.tvx", FileOpen::Rewrite, &a, "rewrite");
  log.push_back(Line("close", files.Close(a)));
  log.push_back(Line("rename onto dir", files.Rename("e.tvx", "d.tvx")));
  // A new file only: refused where a file or a directory is.
  open("e.tvx", FileOpen::Create, &a, "create over a file");
  open("d.tvx", FileOpen::Create, &a, "create over a dir");
  log.push_back(Line("delete", files.Delete("e.tvx")));
  open("e.tvx", FileOpen::Create, &a, "create");
  write(a, "new", "write");
  log.push_back(Line("close", files.Close(a)));
  log.push_back(Line("delete", files.Delete("e.tvx")));
  return log;
}

class Win32SeamsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    ASSERT_NE(GetTempPathA(sizeof temp, temp), 0u);
    dir_ = std::string(temp) + "linkhora-seams-" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryA(dir_.c_str(), nullptr)) << dir_;
    GetCurrentDirectoryA(sizeof temp, temp);
    home_ = temp;
    ASSERT_TRUE(SetCurrentDirectoryA(dir_.c_str()));
  }

  void TearDown() override {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA("*", &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          if (std::strcmp(found.cFileName, ".") != 0 && std::strcmp(found.cFileName, "..") != 0) {
            RemoveDirectoryA(found.cFileName);
          }
        } else {
          DeleteFileA(found.cFileName);
        }
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
    SetCurrentDirectoryA(home_.c_str());
    EXPECT_TRUE(RemoveDirectoryA(dir_.c_str())) << dir_;
  }

  std::string dir_, home_;
};

TEST_F(Win32SeamsFiles, AnswerAsTheFakeDoes) {
  const std::vector<std::string> real =
      FileScript(winapi::win32::FileApi(), [](const char* name) { CreateDirectoryA(name, nullptr); });
  winapi::fakes::FakeFiles fake;
  const std::vector<std::string> simulated = FileScript(fake, [&](const char* name) { fake.MakeDirectory(name); });
  ExpectSameAnswers(real, simulated);
  EXPECT_EQ(fake.OpenHandles(), 0u);
  // A few answers spelt out, so a fault common to both cannot hide.
  ASSERT_GT(real.size(), 10u);
  EXPECT_EQ(real[1], "read a.tvx = 2");
  EXPECT_EQ(real[2], "invalid");
  EXPECT_EQ(real[10], "second writer a.tvx = 32");
  EXPECT_EQ(real[11], "reader a.tvx = 0");
  EXPECT_EQ(real[12], "read 'one\r\ntwo\r\n' = 0");
}

// The read-only attribute reads back as the fake gives it. (What it refuses
// is Windows' own; Wine running as root lets every write through.)
TEST_F(Win32SeamsFiles, TheReadOnlyAttributeAnswersAsTheFakeDoes) {
  auto script = [](winapi::IFileApi& files, const std::function<void(const char*, bool)>& setReadOnly) {
    std::vector<std::string> log;
    HFile f = winapi::kInvalidFile;
    log.push_back(Line("rewrite", files.Open("r.tvx", FileOpen::Rewrite, &f)));
    log.push_back(Line("close", files.Close(f)));
    log.push_back(files.ReadOnly("r.tvx") ? "read-only" : "writable");
    setReadOnly("r.tvx", true);
    log.push_back(files.ReadOnly("r.tvx") ? "read-only" : "writable");
    log.push_back(files.ReadOnly("missing.tvx") ? "read-only" : "writable");
    setReadOnly("r.tvx", false);
    log.push_back(files.ReadOnly("r.tvx") ? "read-only" : "writable");
    log.push_back(Line("delete", files.Delete("r.tvx")));
    return log;
  };
  const std::vector<std::string> real = script(winapi::win32::FileApi(), [](const char* name, bool on) {
    SetFileAttributesA(name, on ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
  });
  winapi::fakes::FakeFiles fake;
  const std::vector<std::string> simulated =
      script(fake, [&](const char* name, bool on) { fake.SetReadOnlyFile(name, on); });
  ExpectSameAnswers(real, simulated);
  ASSERT_EQ(real.size(), 7u);
  EXPECT_EQ(real[3], "read-only");
}

// Windows 95/98/ME have no MoveFileExA: every heartbeat there replaces the
// marker by delete and move. Wine has it, so it is switched off here.
TEST_F(Win32SeamsFiles, TheWindows9xRenameAnswersAsTheFakeDoes) {
  struct Without {
    Without() { winapi::win32::RenameWithoutMoveFileEx(true); }
    ~Without() { winapi::win32::RenameWithoutMoveFileEx(false); }
  } without;
  const std::vector<std::string> real =
      FileScript(winapi::win32::FileApi(), [](const char* name) { CreateDirectoryA(name, nullptr); });
  winapi::fakes::FakeFiles fake;
  std::vector<std::string> simulated = FileScript(fake, [&](const char* name) { fake.MakeDirectory(name); });
  // One answer differs: a target held open fails the delete (32), where
  // MoveFileExA fails the whole move (5). Either way the old file stays.
  for (std::string& line : simulated)
    if (line == "rename onto open = 5") line = "rename onto open = 32";
  ExpectSameAnswers(real, simulated);

  // The marker's replacement, twice over an older one, leaves exactly the
  // last line and no temporary file.
  winapi::IFileApi* previous = &winapi::Files();
  winapi::SetFiles(&winapi::win32::FileApi());
  ReplaceFileAtomically("m.tvx", {"a much longer line than the next ones"});
  ReplaceFileAtomically("m.tvx", {"05/01/2004 21:07:33 - 200401"});
  ReplaceFileAtomically("m.tvx", {"05/01/2004 21:07:48 - 200401"});
  winapi::SetFiles(previous);
  std::string bytes;
  if (FILE* f = std::fopen("m.tvx", "rb")) {
    char buffer[256];
    bytes.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
    std::fclose(f);
  }
  EXPECT_EQ(bytes, "05/01/2004 21:07:48 - 200401\r\n");
  EXPECT_EQ(GetFileAttributesA("m.tvx.tmp"), INVALID_FILE_ATTRIBUTES);
}

// A write cut back to the length before it, as the fake does it, and a
// write after the cut lands at its end.
TEST_F(Win32SeamsFiles, ATruncateAnswersAsTheFakeDoes) {
  auto script = [](winapi::IFileApi& files) {
    std::vector<std::string> out;
    winapi::HFile h = 0;
    out.push_back(std::to_string(files.Open("t.tvx", winapi::FileOpen::Rewrite, &h)));
    files.Write(h, "first line\r\nsecond", 18);
    out.push_back(std::to_string(files.Truncate(h, 12)));
    files.Write(h, "X", 1);
    files.Close(h);
    out.push_back(std::to_string(files.Open("t.tvx", winapi::FileOpen::Read, &h)));
    char buffer[64];
    std::size_t got = 0;
    files.Read(h, buffer, sizeof buffer, &got);
    out.push_back(std::string(buffer, got));
    files.Close(h);
    files.Delete("t.tvx");
    return out;
  };
  const std::vector<std::string> real = script(winapi::win32::FileApi());
  winapi::fakes::FakeFiles fake;
  EXPECT_EQ(real, script(fake));
  EXPECT_EQ(real.back(), "first line\r\nX");
}

// The folder lock's calls: two handles that share everything, one byte
// locked past the name, which the other handle still reads; a reader that
// shares only reading keeps writers out, not a handle that only reads; the
// lock goes with its handle.
TEST_F(Win32SeamsFiles, AByteRangeLockAnswersAsTheFakeDoes) {
  auto script = [](winapi::IFileApi& files, const std::function<HFile()>& holdForReading,
                   const std::function<void(HFile)>& release) {
    std::vector<std::string> out;
    HFile a = 0, b = 0, c = 0;
    out.push_back(Line("share a", files.Open("l.lck", FileOpen::Shared, &a)));
    out.push_back(Line("share b", files.Open("l.lck", FileOpen::Shared, &b)));
    out.push_back(Line("lock a", files.LockRange(a, 0x10000, 1)));
    out.push_back(Line("lock b", files.LockRange(b, 0x10000, 1)));
    out.push_back(Line("write a", files.Write(a, "name", 4)));
    char buffer[16];
    std::size_t got = 0;
    const long rc = files.Read(b, buffer, sizeof buffer, &got);
    out.push_back(Line("read b '" + std::string(buffer, got) + "'", rc));
    out.push_back(Line("rewrite", files.Open("l.lck", FileOpen::Rewrite, &c)));
    out.push_back(Line("close a", files.Close(a)));
    out.push_back(Line("lock b", files.LockRange(b, 0x10000, 1)));
    out.push_back(Line("unlock b", files.UnlockRange(b, 0x10000, 1)));
    out.push_back(Line("close b", files.Close(b)));
    const HFile reader = holdForReading();
    out.push_back(Line("share", files.Open("l.lck", FileOpen::Shared, &a)));
    out.push_back(Line("read", files.Open("l.lck", FileOpen::Read, &a)));
    out.push_back(Line("lock read", files.LockRange(a, 0x10000, 1)));
    out.push_back(Line("close", files.Close(a)));
    release(reader);
    out.push_back(Line("delete", files.Delete("l.lck")));
    return out;
  };
  const std::vector<std::string> real = script(
      winapi::win32::FileApi(),
      [] {
        return reinterpret_cast<HFile>(
            CreateFileA("l.lck", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
      },
      [](HFile h) { CloseHandle(reinterpret_cast<HANDLE>(h)); });
  winapi::fakes::FakeFiles fake;
  const std::vector<std::string> simulated = script(
      fake,
      [&] {
        fake.HoldForReading("l.lck");
        return HFile{0};
      },
      [&](HFile) { fake.HoldForReading("l.lck", false); });
  ExpectSameAnswers(real, simulated);
  ASSERT_EQ(real.size(), 16u);
  EXPECT_EQ(real[3], "lock b = 33");
  EXPECT_EQ(real[5], "read b 'name' = 0");
  EXPECT_EQ(real[11], "share = 32");
}

// Windows 9x replaces a log by move, and by delete and move where the target
// stands in the way. A replacement another program holds (a scanner or an
// indexer that opened it as it was closed, not sharing its deletion) cannot
// be moved: the old log must then stay, not be deleted for a move that
// fails too.
TEST_F(Win32SeamsFiles, AWindows9xReplacementThatCannotMoveKeepsTheOldFile) {
  struct Without {
    Without() { winapi::win32::RenameWithoutMoveFileEx(true); }
    ~Without() { winapi::win32::RenameWithoutMoveFileEx(false); }
  } without;
  if (FILE* f = std::fopen("l.tvx", "wb")) {
    std::fputs("05/01/2004 20:00:00 - Conectado\r\n", f);
    std::fclose(f);
  }
  // Held from before the program writes it; sharing reads and writes only.
  HANDLE held = CreateFileA("l.tvx.tmp", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  winapi::IFileApi* previous = &winapi::Files();
  winapi::SetFiles(&winapi::win32::FileApi());
  bool raised = false;
  try {
    ReplaceFileText("l.tvx", "05/01/2004 20:00:00 - Conectado\r\n05/01/2004 20:10:00 - Desconectado\r\n");
  } catch (const EInOutError&) {
    raised = true;
  }
  winapi::SetFiles(previous);
  CloseHandle(held);
  std::string bytes;
  if (FILE* f = std::fopen("l.tvx", "rb")) {
    char buffer[256];
    bytes.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
    std::fclose(f);
  }
  // Replaced, or the old log as it was: never no log at all.
  if (raised) {
    EXPECT_EQ(bytes, "05/01/2004 20:00:00 - Conectado\r\n");
  } else {
    EXPECT_EQ(bytes, "05/01/2004 20:00:00 - Conectado\r\n05/01/2004 20:10:00 - Desconectado\r\n");
  }
}

TEST_F(Win32SeamsFiles, AnUnsetSeamIsTheWin32One) {
  winapi::SetFiles(nullptr);
  EXPECT_EQ(&winapi::Files(), &winapi::win32::FileApi());
  HFile file = winapi::kInvalidFile;
  ASSERT_EQ(winapi::Files().Open("x.tvx", FileOpen::Rewrite, &file), 0);
  EXPECT_EQ(winapi::Files().Close(file), 0);
  EXPECT_TRUE(winapi::Files().Exists("X.TVX"));
}

// ---------------------------------------------------------------- registry

const char* const kTestKey = "Software\\LinkhoraTest";

std::vector<std::string> RegistryScript(winapi::IRegistryApi& reg) {
  using namespace winapi;
  std::vector<std::string> log;
  const std::string base = kTestKey;
  HKey key = 0;
  HKey sub = 0;
  std::uint32_t disposition = 0;

  log.push_back(Line("open missing", reg.RegOpenKeyExA(kHkeyCurrentUser, kTestKey, 0, kKeyRead, &key)));
  long rc = reg.RegCreateKeyExA(kHkeyCurrentUser, (base + "\\Run").c_str(), kKeyAllAccess, &key, &disposition);
  log.push_back(Line("create " + std::to_string(disposition), rc));
  log.push_back(Line("close", reg.RegCloseKey(key)));
  log.push_back(Line("close again", reg.RegCloseKey(key)));
  rc = reg.RegCreateKeyExA(kHkeyCurrentUser, (base + "\\RUN").c_str(), kKeyAllAccess, &key, &disposition);
  log.push_back(Line("create " + std::to_string(disposition), rc));

  const char path[] = "C:\\Tovri\\linkhora.exe";
  log.push_back(Line("set", reg.RegSetValueExA(key, "Tovri Linkhora", kRegSz,
                                               reinterpret_cast<const std::uint8_t*>(path), sizeof path)));
  std::uint8_t data[64] = {};
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  rc = reg.RegQueryValueExA(key, "tovri linkhora", &type, nullptr, &size);
  log.push_back(Line("size " + std::to_string(size) + " type " + std::to_string(type), rc));
  size = 4;
  rc = reg.RegQueryValueExA(key, "Tovri Linkhora", &type, data, &size);
  log.push_back(Line("small " + std::to_string(size), rc));
  size = sizeof data;
  rc = reg.RegQueryValueExA(key, "Tovri Linkhora", &type, data, &size);
  log.push_back(Line("read " + std::to_string(size) + " " + reinterpret_cast<const char*>(data), rc));
  size = sizeof data;
  log.push_back(Line("missing value", reg.RegQueryValueExA(key, "Nope", &type, data, &size)));

  for (const char* name : {"Bbb", "aaa", "Ccccccccccccccccc"}) {
    rc = reg.RegCreateKeyExA(key, name, kKeyAllAccess, &sub, &disposition);
    log.push_back(Line(std::string("create ") + name, rc));
    reg.RegCloseKey(sub);
  }
  std::uint32_t count = 0;
  rc = reg.RegQueryInfoKeyA(key, &count);
  log.push_back(Line("subkeys " + std::to_string(count), rc));
  for (std::uint32_t index = 0; index < 4; ++index) {
    char name[33] = "";
    std::uint32_t length = sizeof name;
    rc = reg.RegEnumKeyExA(key, index, name, &length);
    log.push_back(Line("enum " + std::to_string(index) + " " + name + " " + std::to_string(length), rc));
  }
  char name[8] = "";
  std::uint32_t length = sizeof name;
  rc = reg.RegEnumKeyExA(key, 2, name, &length);
  log.push_back(Line("enum long " + std::to_string(length), rc));

  HKey reader = 0;
  log.push_back(Line("open read", reg.RegOpenKeyExA(kHkeyCurrentUser, (base + "\\Run").c_str(), 0, kKeyRead, &reader)));
  log.push_back(Line("set on reader", reg.RegSetValueExA(reader, "x", kRegSz, data, 1)));
  log.push_back(Line("delete on reader", reg.RegDeleteValueA(reader, "Tovri Linkhora")));
  log.push_back(Line("close", reg.RegCloseKey(reader)));
  log.push_back(Line("delete", reg.RegDeleteValueA(key, "Tovri Linkhora")));
  log.push_back(Line("delete again", reg.RegDeleteValueA(key, "Tovri Linkhora")));
  log.push_back(Line("close", reg.RegCloseKey(key)));
  log.push_back(Line("bad path", reg.RegOpenKeyExA(kHkeyCurrentUser, "\\Software", 0, kKeyRead, &key)));
  return log;
}

void DeleteTestKey() {
  for (const char* leaf : {"\\Run\\Bbb", "\\Run\\aaa", "\\Run\\Ccccccccccccccccc", "\\Run", ""}) {
    RegDeleteKeyA(HKEY_CURRENT_USER, (std::string(kTestKey) + leaf).c_str());
  }
}

TEST(Win32SeamsRegistry, AnswersAsTheFakeDoes) {
  DeleteTestKey();
  const std::vector<std::string> real = RegistryScript(winapi::win32::RegistryApi());
  DeleteTestKey();
  HKEY left = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kTestKey, 0, KEY_READ, &left), ERROR_FILE_NOT_FOUND) << "cleaned up";

  winapi::fakes::FakeRegistry fake;
  const std::vector<std::string> simulated = RegistryScript(fake);
  ExpectSameAnswers(real, simulated);
  EXPECT_EQ(fake.OpenHandles(), 0u);
  ASSERT_GT(real.size(), 8u);
  EXPECT_EQ(real[0], "open missing = 2");
  EXPECT_EQ(real[1], "create 1 = 0");
  EXPECT_EQ(real[7], "small 22 = 234");
}

TEST(Win32SeamsRegistry, PerformanceDataIsABlockOnceTheBufferIsBigEnough) {
  auto& reg = winapi::win32::RegistryApi();
  std::vector<std::uint8_t> buffer(8192);
  std::uint32_t size = 50;
  EXPECT_EQ(reg.RegQueryValueExA(winapi::kHkeyPerformanceData, "906", nullptr, buffer.data(), &size),
            winapi::kErrorMoreData);
  size = static_cast<std::uint32_t>(buffer.size());
  ASSERT_EQ(reg.RegQueryValueExA(winapi::kHkeyPerformanceData, "906", nullptr, buffer.data(), &size), 0);
  EXPECT_GE(size, 88u);
  EXPECT_EQ(std::memcmp(buffer.data(), L"PERF", 8), 0);
  std::uint32_t headerLength;
  std::memcpy(&headerLength, buffer.data() + 24, 4);
  EXPECT_LE(headerLength, size);
}

// ---------------------------------------------------------------- modules and system

TEST(Win32SeamsModules, FindKernel32AndItsExports) {
  auto& modules = winapi::win32::ModuleApi();
  const winapi::HModule kernel = modules.GetModuleHandleA("kernel32");
  ASSERT_NE(kernel, nullptr);
  EXPECT_NE(modules.GetProcAddress(kernel, "GetTickCount"), nullptr);
  EXPECT_EQ(modules.GetProcAddress(kernel, "NoSuchExportAnywhere"), nullptr);
  EXPECT_EQ(modules.LoadLibraryA("KERNEL32.DLL"), kernel);
  EXPECT_TRUE(modules.FreeLibrary(kernel));
  EXPECT_EQ(modules.LoadLibraryA("linkhora-no-such-module.dll"), nullptr);
  EXPECT_FALSE(modules.FreeLibrary(nullptr));
}

TEST(Win32SeamsSystem, PlatformModuleFileNameAndWindowsFolderAnswerAsTheFakeDoes) {
  auto& system = winapi::win32::SystemApi();
  EXPECT_EQ(system.PlatformId(), winapi::kVerPlatformWin32Nt);

  char buffer[MAX_PATH];
  const std::uint32_t length = system.GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  ASSERT_GT(length, 0u);
  std::string path(buffer, length);
  for (char& c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_TRUE(path.ends_with("unit_tests.exe")) << path;

  const std::uint32_t needed = system.GetWindowsDirectoryA(buffer, 2);
  EXPECT_GT(needed, 2u);
  EXPECT_EQ(system.GetWindowsDirectoryA(buffer, sizeof buffer), needed - 1);

  EXPECT_LE(system.WinExec("linkhora-no-such-program.exe", winapi::kSwHide), 31u);
}

// The answers the working folder is chosen from, as the fake gives them.
TEST(Win32SeamsSystem, SystemAndCurrentFoldersAnswerTheSizeNeededAndTheDirectoryChanges) {
  auto& system = winapi::win32::SystemApi();
  char buffer[MAX_PATH];
  const std::uint32_t needed = system.GetSystemDirectoryA(buffer, 2);
  EXPECT_GT(needed, 2u);
  EXPECT_EQ(system.GetSystemDirectoryA(buffer, sizeof buffer), needed - 1);
  const std::string systemDir(buffer, needed - 1);

  const std::uint32_t length = system.GetCurrentDirectoryA(sizeof buffer, buffer);
  ASSERT_GT(length, 0u);
  const std::string before(buffer, length);
  EXPECT_GT(system.GetCurrentDirectoryA(1, buffer), length);  // the size needed, with its zero

  ASSERT_TRUE(system.SetCurrentDirectoryA(systemDir.c_str()));
  const std::uint32_t now = system.GetCurrentDirectoryA(sizeof buffer, buffer);
  EXPECT_EQ(std::string(buffer, now), systemDir);
  EXPECT_FALSE(system.SetCurrentDirectoryA("C:\\linkhora-no-such-folder"));
  EXPECT_TRUE(system.SetCurrentDirectoryA(before.c_str()));

  // The 64-bit system's 32-bit system folder, another than the system folder.
  const std::uint32_t wow64 = system.GetSystemWow64DirectoryA(buffer, sizeof buffer);
  ASSERT_GT(wow64, 0u);
  EXPECT_NE(std::string(buffer, wow64), systemDir);
}

// A folder by its short name reads back by its long one; a missing one fails.
TEST(Win32SeamsSystem, AShortNameReadsBackByItsLongPathAndAMissingOneFails) {
  auto& system = winapi::win32::SystemApi();
  char temp[MAX_PATH];
  ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
  const std::string folder = std::string(temp) + "Linkhora long folder name " + std::to_string(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  char shortPath[MAX_PATH];
  const DWORD shortLength = GetShortPathNameA(folder.c_str(), shortPath, sizeof shortPath);
  ASSERT_GT(shortLength, 0u);
  char longPath[MAX_PATH];
  const std::uint32_t n = system.GetLongPathNameA(shortPath, longPath, sizeof longPath);
  char expected[MAX_PATH];
  const DWORD m = GetLongPathNameA(folder.c_str(), expected, sizeof expected);
  EXPECT_EQ(std::string(longPath, n), std::string(expected, m)) << shortPath;
  EXPECT_EQ(system.GetLongPathNameA((folder + "\\missing").c_str(), longPath, sizeof longPath), 0u);
  RemoveDirectoryA(folder.c_str());
}

// The system's words for a code (a line ended by CR LF), none for a code it
// does not know; a named mutex is new once, then found.
TEST(Win32SeamsSystem, ErrorTextsEndInCrLfAndANamedMutexIsNewOnceThenFound) {
  auto& system = winapi::win32::SystemApi();
  char buffer[512];
  const std::uint32_t n = system.FormatMessageA(winapi::kErrorSharingViolation, buffer, sizeof buffer);
  ASSERT_GT(n, 2u);
  EXPECT_EQ(std::string(buffer + n - 2, 2), "\r\n");
  EXPECT_EQ(system.FormatMessageA(0x2FFFFFFF, buffer, sizeof buffer), 0u);
  EXPECT_EQ(system.FormatMessageA(winapi::kErrorSharingViolation, buffer, 4), 0u);

  const std::string name = "Linkhora:test/" + std::to_string(GetCurrentProcessId());
  EXPECT_EQ(system.CreateMutexA(name), winapi::kErrorSuccess);
  EXPECT_EQ(system.CreateMutexA(name), winapi::kErrorAlreadyExists);
}

// Money in the user's currency: the count with its zero, and 0 (not a cut
// text) for a buffer too small or a number Windows does not read; the fake
// answers alike, in Brazil's format.
TEST(Win32SeamsSystem, CurrencyIsFormattedWholeOrNotAtAll) {
  winapi::fakes::FakeSystem fake;
  for (winapi::ISystemApi* system : {static_cast<winapi::ISystemApi*>(&winapi::win32::SystemApi()),
                                     static_cast<winapi::ISystemApi*>(&fake)}) {
    char buffer[64];
    const std::uint32_t n = system->GetCurrencyFormatA("1234.56", buffer, sizeof buffer);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(std::strlen(buffer) + 1, n);
    EXPECT_NE(std::string(buffer).find("56"), std::string::npos) << buffer;
    EXPECT_EQ(system->GetCurrencyFormatA("1234.56", buffer, 4), 0u);
    EXPECT_EQ(system->GetCurrencyFormatA("12,5", buffer, sizeof buffer), 0u);
  }
}

}  // namespace
