// The folder a program started at logon works in.
#include <gtest/gtest.h>

#include "app/WorkingFolder.h"
#include "vcl/headless/Headless.h"
#include "winapi/fakes/InstalledFakes.h"

namespace {

TEST(WorkingFolder, StartedInASystemFolderMovesToTheProgramFolder) {
  struct Case {
    const char* name;
    const char* current;
    const char* module;
    const char* expected;  // current directory afterwards
  } cases[] = {
      {"system folder as the NT family starts Run keys", "C:\\WINDOWS\\system32", "C:\\Tools\\linkhora.exe",
       "C:\\Tools"},
      {"other case, trailing backslash", "c:\\windows\\SYSTEM32\\", "C:\\Tools\\linkhora.exe", "C:\\Tools"},
      {"forward slashes", "C:/Windows/System32", "C:\\Tools\\linkhora.exe", "C:\\Tools"},
      {"the Windows folder itself (9x)", "C:\\WINDOWS", "D:\\Linkhora\\LINKHORA.EXE", "D:\\Linkhora"},
      {"program in a drive's root", "C:\\WINDOWS", "C:\\linkhora.exe", "C:\\"},
      {"Portuguese letters in the path", "C:\\WINDOWS", "C:\\Programas\\Conex\xE3o\\linkhora.exe",
       "C:\\Programas\\Conex\xE3o"},
      // Anywhere else the user chose stays.
      {"the program's own folder", "C:\\Tools", "C:\\Tools\\linkhora.exe", "C:\\Tools"},
      {"another folder", "D:\\Logs", "C:\\Tools\\linkhora.exe", "D:\\Logs"},
      {"below the system folder", "C:\\WINDOWS\\system32\\drivers", "C:\\Tools\\linkhora.exe",
       "C:\\WINDOWS\\system32\\drivers"},
      {"a folder whose name only begins alike", "C:\\WINDOWS2", "C:\\Tools\\linkhora.exe", "C:\\WINDOWS2"},
      {"the root", "C:\\", "C:\\Tools\\linkhora.exe", "C:\\"},
      {"the 32-bit system folder of 64-bit Windows", "C:\\Windows\\SysWOW64", "C:\\Tools\\linkhora.exe",
       "C:\\Tools"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    headless::THeadlessBackend backend(0.0);
    winapi::fakes::InstalledFakes fakes;
    fakes.system.SetWindowsDirectory("C:\\WINDOWS");
    fakes.system.SetSystemDirectory("C:\\WINDOWS\\system32");
    fakes.system.SetSystemWow64Directory("C:\\WINDOWS\\SysWOW64");
    fakes.system.SetCurrentDirectory(c.current);
    fakes.system.SetModuleFileName(c.module);
    EXPECT_EQ(ChooseWorkingFolder(), c.expected);
    EXPECT_EQ(fakes.system.CurrentDirectory(), c.expected);
    // A folder that is kept is not set again.
    EXPECT_EQ(fakes.system.DirectoryChanges().empty(), std::string(c.current) == c.expected);
  }
}

TEST(WorkingFolder, KeptWhenTheChangeOrAQueryFails) {
  headless::THeadlessBackend backend(0.0);
  winapi::fakes::InstalledFakes fakes;
  fakes.system.SetCurrentDirectory("C:\\WINDOWS\\system32");
  fakes.system.RefuseDirectoryChange(true);
  EXPECT_EQ(ChooseWorkingFolder(), "C:\\WINDOWS\\system32");
  EXPECT_EQ(fakes.system.DirectoryChanges(), std::vector<std::string>{"C:\\Program Files\\Linkhora"});

  // A module name that does not fit the buffer names no folder.
  fakes.system.RefuseDirectoryChange(false);
  fakes.system.SetModuleFileName("C:\\" + std::string(300, 'x') + "\\linkhora.exe");
  EXPECT_EQ(ChooseWorkingFolder(), "C:\\WINDOWS\\system32");
  EXPECT_EQ(fakes.system.DirectoryChanges().size(), 1u);

  // Nor does an unknown system folder match anything.
  fakes.system.SetSystemDirectory("");
  fakes.system.SetWindowsDirectory("");
  fakes.system.SetModuleFileName("C:\\Tools\\linkhora.exe");
  EXPECT_EQ(ChooseWorkingFolder(), "C:\\WINDOWS\\system32");
}

}  // namespace

namespace {

// One folder reached by paths whose names differ: the lock in the folder
// keeps the second copy out and names the first for its show request.
TEST(OneCopyPerFolder, TheSameFolderByAnyPathRunsOneCopy) {
  headless::THeadlessBackend backend(37991.0);
  winapi::fakes::InstalledFakes fakes;
  fakes.files.SameFolder("R:\\Pasta", "C:\\Dados\\Pasta");
  fakes.files.SameFolder("\\\\servidor\\dados\\Pasta", "C:\\Dados\\Pasta");
  ASSERT_TRUE(ClaimFolder("C:\\Dados\\Pasta"));
  const std::string first = backend.ShowRequestName;
  for (const char* other : {"R:\\Pasta", "\\\\servidor\\dados\\Pasta"}) {
    SCOPED_TRACE(other);
    backend.ShowRequestsPosted.clear();
    EXPECT_FALSE(ClaimFolder(other));
    EXPECT_EQ(backend.ShowRequestsPosted, std::vector<std::string>{first});
  }
  // Another folder has a lock of its own; a root folder's lock is in the root.
  EXPECT_TRUE(ClaimFolder("C:\\Outra"));
  EXPECT_TRUE(ClaimFolder("D:\\"));
  EXPECT_TRUE(fakes.files.HasFile("D:\\Linkhora.lck"));
}

// The lock is left by a copy that ended (a crash, a power cut): it holds
// nothing, and the next copy takes it. A folder where no lock can be made
// runs a copy all the same.
TEST(OneCopyPerFolder, ALockLeftBehindOrNoneAtAll) {
  headless::THeadlessBackend backend(37991.0);
  winapi::fakes::InstalledFakes fakes;
  fakes.files.SetFile("C:\\Dados\\Linkhora.lck", "Linkhora:C:/OUTRA");
  EXPECT_TRUE(ClaimFolder("C:\\Dados"));
  EXPECT_EQ(fakes.files.Contents("C:\\Dados\\Linkhora.lck"), backend.ShowRequestName);
  fakes.files.SetReadOnlyDirectory(true);
  EXPECT_TRUE(ClaimFolder("C:\\Somente leitura"));
}

}  // namespace
