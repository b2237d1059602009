// The folder a program started at logon works in, and one copy of the
// program per folder.
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "app/WorkingFolder.h"
#include "support/headless/Headless.h"
#include "support/fakes/InstalledFakes.h"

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

class OneCopyPerFolder : public apptest::AppFixture {
 protected:
  void SetUp() override { CreateMainWindow(); }
};

// Two copies in one folder: the second finds the first by the folder's
// name, whatever its letter case, slashes or short form, asks it to show
// its window and does not run; a copy in another folder runs.
TEST_F(OneCopyPerFolder, TheSecondCopyShowsTheFirstsWindowAndDoesNotRun) {
  EXPECT_TRUE(ClaimFolder("C:\\Logs\\Linkhora"));
  const std::string name = backend.ShowRequestName;
  EXPECT_EQ(name, "Linkhora:C:/LOGS/LINKHORA");
  EXPECT_EQ(name.find('\\'), std::string::npos);
  EXPECT_FALSE(FLinkhora->Visible());
  EXPECT_FALSE(ClaimFolder("c:/logs/linkhora\\"));
  EXPECT_EQ(backend.ShowRequestsPosted, std::vector<std::string>{name});
  backend.PumpMessages();
  EXPECT_TRUE(FLinkhora->Visible());  // shown as from the tray
  EXPECT_TRUE(FLinkhora->Timer2->Enabled());
  FLinkhora->Hide();
  FLinkhora->Show();
  EXPECT_FALSE(ClaimFolder("C:\\LOGS\\LINKHORA"));
  backend.PumpMessages();
  EXPECT_TRUE(FLinkhora->Visible());  // a shown window stays shown
  EXPECT_TRUE(ClaimFolder("C:\\Other"));
  EXPECT_EQ(InstanceName("C:\\Acentua\xE7\xE3o"), InstanceName("c:\\ACENTUA\xC7\xC3O"));
  const std::string longName = InstanceName("C:\\" + std::string(300, 'a'));
  EXPECT_LE(longName.size(), 64u);
  EXPECT_NE(longName, InstanceName("C:\\" + std::string(301, 'a')));
  // The same folder by its short name; the name as given where the system
  // cannot say (95, NT 4).
  fakes.system.SetLongPath("C:\\PROGRA~1\\LINKHORA", "C:\\Program Files\\Linkhora");
  EXPECT_TRUE(ClaimFolder("C:\\Program Files\\Linkhora"));
  EXPECT_FALSE(ClaimFolder("C:\\PROGRA~1\\LINKHORA"));
  fakes.system.WithoutLongPaths(true);
  EXPECT_FALSE(ClaimFolder("C:\\Program Files\\Linkhora"));
  EXPECT_TRUE(ClaimFolder("C:\\PROGRA~2\\LINKHORA"));
  // Made by another user's copy: not ours to open, but taken all the same.
  fakes.system.SetCreateMutexResult(winapi::kErrorAccessDenied);
  EXPECT_FALSE(ClaimFolder("C:\\Shared"));
}

}  // namespace

namespace {

// One folder reached by paths whose names differ: the lock in the folder
// keeps the second copy out and names the first for its show request.
TEST(FolderLock, TheSameFolderByAnyPathRunsOneCopy) {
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
TEST(FolderLock, ALockLeftBehindIsTakenOverAndAFolderWithoutOneStillRuns) {
  headless::THeadlessBackend backend(37991.0);
  winapi::fakes::InstalledFakes fakes;
  fakes.files.SetFile("C:\\Dados\\Linkhora.lck", "Linkhora:C:/OUTRA");
  EXPECT_TRUE(ClaimFolder("C:\\Dados"));
  EXPECT_EQ(fakes.files.Contents("C:\\Dados\\Linkhora.lck"), backend.ShowRequestName);
  fakes.files.SetReadOnlyDirectory(true);
  EXPECT_TRUE(ClaimFolder("C:\\Somente leitura"));
}

}  // namespace

namespace {

// A lock that cannot be opened for writing, though the folder can be written
// (a lock set read-only by a copy from a CD or a backup): the first copy
// holds it through a handle that only reads, and a second copy through
// another path to the folder is still kept out. A folder of that name holds
// no lock: the copy runs, as in a read-only folder.
TEST(FolderLock, ALockThatCannotBeWrittenStillKeepsASecondCopyOut) {
  headless::THeadlessBackend backend(37991.0);
  winapi::fakes::InstalledFakes fakes;
  fakes.files.SameFolder("R:\\Pasta", "C:\\Dados\\Pasta");
  fakes.files.SetFile("C:\\Dados\\Pasta\\Linkhora.lck", "Linkhora:C:/DADOS/PASTA");
  fakes.files.SetReadOnlyFile("C:\\Dados\\Pasta\\Linkhora.lck");
  ASSERT_TRUE(ClaimFolder("C:\\Dados\\Pasta"));
  EXPECT_FALSE(ClaimFolder("R:\\Pasta"));
  EXPECT_EQ(backend.ShowRequestsPosted.back(), "Linkhora:C:/DADOS/PASTA");

  fakes.files.MakeDirectory("C:\\Outra\\Linkhora.lck");
  EXPECT_TRUE(ClaimFolder("C:\\Outra"));
  EXPECT_FALSE(fakes.files.HasFile("C:\\Outra\\Linkhora 2.lck"));
}

// Other programs with the lock open. One that only reads it (a backup, an
// indexer, a copy of the folder), sharing reading or more, is no copy of
// ours: the copy that starts runs and holds the folder. One that shares
// nothing keeps every copy from the file: the copy that starts waits for
// it, then holds the folder under the one name, so a copy started later
// through another path ends.
TEST(FolderLock, AnotherProgramWithTheLockOpenIsNoCopy) {
  headless::THeadlessBackend backend(37991.0);
  winapi::fakes::InstalledFakes fakes;
  fakes.files.SameFolder("R:\\Dados", "C:\\Dados");
  fakes.files.SameFolder("R:\\Outra", "C:\\Outra");

  fakes.files.SetFile("C:\\Dados\\Linkhora.lck", "Linkhora:C:/DADOS");
  fakes.files.HoldForReading("C:\\Dados\\Linkhora.lck");
  ASSERT_TRUE(ClaimFolder("C:\\Dados"));
  winapi::HFile reader = 0;
  ASSERT_EQ(fakes.files.Open("R:\\Dados\\Linkhora.lck", winapi::FileOpen::Read, &reader), winapi::kErrorSuccess);
  fakes.files.Close(reader);
  EXPECT_FALSE(ClaimFolder("R:\\Dados"));
  EXPECT_EQ(backend.ShowRequestsPosted.back(), "Linkhora:C:/DADOS");

  // Held with no sharing: the copy runs, waiting, and each try meets the
  // hold until it ends; then the lock is its own, under the one name.
  fakes.files.SetFile("C:\\Outra\\Linkhora.lck", "");
  fakes.files.LockFile("C:\\Outra\\Linkhora.lck");
  int sleeps = 0;
  fakes.system.OnSleep([&] { ++sleeps; });
  EXPECT_TRUE(ClaimFolder("C:\\Outra"));
  EXPECT_EQ(FolderClaim(), TFolderClaim::Held);
  EXPECT_EQ(ClaimFolderAgain(), TFolderClaim::Held);
  EXPECT_EQ(sleeps, 0);
  fakes.files.LockFile("C:\\Outra\\Linkhora.lck", false);
  EXPECT_EQ(ClaimFolderAgain(), TFolderClaim::Ours);
  EXPECT_EQ(fakes.files.Contents("C:\\Outra\\Linkhora.lck"), "Linkhora:C:/OUTRA");
  EXPECT_FALSE(fakes.files.HasFile("C:\\Outra\\Linkhora 2.lck"));
  EXPECT_FALSE(ClaimFolder("R:\\Outra"));
  EXPECT_EQ(backend.ShowRequestsPosted.back(), "Linkhora:C:/OUTRA");
}

// The hold ends and a copy of ours started meanwhile through another path
// takes the lock first: the waiting copy asks it to show its window and
// ends.
TEST(FolderLock, ACopyThatTookTheLockFirstEndsTheWaitingOne) {
  headless::THeadlessBackend backend(37991.0);
  winapi::fakes::InstalledFakes fakes;
  fakes.files.SetFile("C:\\Dados\\Linkhora.lck", "");
  fakes.files.LockFile("C:\\Dados\\Linkhora.lck");
  ASSERT_TRUE(ClaimFolder("C:\\Dados"));
  ASSERT_EQ(FolderClaim(), TFolderClaim::Held);
  fakes.files.LockFile("C:\\Dados\\Linkhora.lck", false);
  // The other copy, as ClaimFolder leaves it.
  winapi::HFile other = 0;
  ASSERT_EQ(fakes.files.Open("C:\\Dados\\Linkhora.lck", winapi::FileOpen::Shared, &other), winapi::kErrorSuccess);
  ASSERT_EQ(fakes.files.LockRange(other, 0x10000, 1), winapi::kErrorSuccess);
  fakes.files.Write(other, "Linkhora:R:/DADOS", 17);
  EXPECT_EQ(ClaimFolderAgain(), TFolderClaim::OtherCopy);
  EXPECT_EQ(backend.ShowRequestsPosted.back(), "Linkhora:R:/DADOS");
  EXPECT_EQ(fakes.files.Contents("C:\\Dados\\Linkhora.lck"), "Linkhora:R:/DADOS");
  EXPECT_EQ(ClaimFolderAgain(), TFolderClaim::OtherCopy);
}

// The lock file held with no sharing as the program starts: it runs, polls
// and tells once, writing nothing in the folder; each poll tries the lock.
// Taken: the lines go on file with the stamps of the polls that saw them.
// A copy of ours got it first: this one ends, having written nothing.
class FolderHeldAtStart : public apptest::AppFixture {};

TEST_F(FolderHeldAtStart, TheProgramWaitsToWriteThenWritesOrEnds) {
  for (const bool otherCopyFirst : {false, true}) {
    SCOPED_TRACE(otherCopyFirst ? "another copy takes the lock first" : "the lock is let go");
    // A folder each: the first case's copy still holds its mutex.
    const std::string folder = otherCopyFirst ? "C:\\Outra" : "C:\\Dados";
    const std::string lock = folder + "\\Linkhora.lck";
    Fresh();
    fakes.files.SetFile(lock, "");
    fakes.files.LockFile(lock);
    ASSERT_TRUE(ClaimFolder(folder));
    CreateMainWindow(FolderHeldText());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("Linkhora.lck"), std::string::npos) << Boxes()[0];
    Connect();
    Poll();
    const std::string seen = FormatDateTime("dd/mm/yyyy hh:nn:ss", Now());
    for (int i = 0; i < 4; ++i) Poll();
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(fakes.files.FileNames(), std::vector<std::string>{lock});
    fakes.files.LockFile(lock, false);
    winapi::HFile other = 0;
    if (otherCopyFirst) {
      ASSERT_EQ(fakes.files.Open(lock, winapi::FileOpen::Shared, &other), winapi::kErrorSuccess);
      ASSERT_EQ(fakes.files.LockRange(other, 0x10000, 1), winapi::kErrorSuccess);
    }
    Poll();
    EXPECT_EQ(app->Terminated(), otherCopyFirst);
    Exit();
    if (otherCopyFirst) {
      EXPECT_EQ(fakes.files.FileNames(), std::vector<std::string>{lock});
      fakes.files.Close(other);
    } else {
      EXPECT_EQ(File(apptest::kLog), seen + " - Conectado\r\n");
      EXPECT_EQ(fakes.files.Contents(lock), "Linkhora:C:/DADOS");
    }
  }
}

}  // namespace
