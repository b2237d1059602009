#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "support/fakes/FakeSystem.h"
#include "support/fakes/InstalledFakes.h"
#include "vcl/SysUtils.h"

using namespace winapi;
using namespace winapi::fakes;

namespace {

TEST(FakeSystem, ModuleFileNameFillsTheBufferAsWindowsXpDoes) {
  FakeSystem system;
  system.SetModuleFileName("C:\\Tovri\\linkhora.exe");  // 21 characters
  char buffer[32];

  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(system.GetModuleFileNameA(nullptr, buffer, sizeof buffer), 21u);
  EXPECT_STREQ(buffer, "C:\\Tovri\\linkhora.exe");

  // Too small: cut, with no zero, and the answer is the size.
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(system.GetModuleFileNameA(ProgramModule(), buffer, 21), 21u);
  EXPECT_EQ(std::string(buffer, 22), "C:\\Tovri\\linkhora.exe#");

  EXPECT_EQ(system.GetModuleFileNameA(reinterpret_cast<HModule>(std::uintptr_t{0x10000000}), buffer, 32), 0u)
      << "only the program's own module is known";
}

TEST(FakeSystem, WindowsDirectoryAnswersTheSizeNeededWhenTheBufferIsSmall) {
  FakeSystem system;
  char buffer[16] = "untouched";
  EXPECT_EQ(system.GetWindowsDirectoryA(buffer, 10), 11u) << "C:\\WINDOWS and its zero";
  EXPECT_STREQ(buffer, "untouched");
  EXPECT_EQ(system.GetWindowsDirectoryA(buffer, 11), 10u);
  EXPECT_STREQ(buffer, "C:\\WINDOWS");
}

TEST(FakeSystem, WinExecRecordsWhatItStartsAndPlatformIdIsSettable) {
  FakeSystem system;
  EXPECT_EQ(system.PlatformId(), kVerPlatformWin32Nt);
  system.SetPlatformId(kVerPlatformWin32Windows);
  EXPECT_EQ(system.PlatformId(), kVerPlatformWin32Windows);

  EXPECT_GT(system.WinExec("Notepad.exe Linkhora 200401.tvx", kSwShowNormal), 31u);
  system.SetWinExecResult(2);
  EXPECT_EQ(system.WinExec("Notepad.exe x", kSwHide), 2u);
  EXPECT_EQ(system.Launches(), (std::vector<FakeSystem::Launch>{{"Notepad.exe Linkhora 200401.tvx", kSwShowNormal},
                                                                {"Notepad.exe x", kSwHide}}));
}

TEST(Seams, InstalledFakesAreTheSeamsInForceWhileTheyLive) {
  {
    InstalledFakes fakes;
    fakes.system.SetPlatformId(1);
    EXPECT_EQ(System().PlatformId(), 1u);
    EXPECT_EQ(&Files(), &fakes.files);
    EXPECT_EQ(&Registry(), &fakes.registry);
    EXPECT_EQ(&Modules(), &fakes.modules);
  }
#ifndef _WIN32
  // Nothing real to fall back on here: an unset seam is a mistake in the test.
  EXPECT_THROW(System(), std::logic_error);
  EXPECT_THROW(Files(), std::logic_error);
  EXPECT_THROW(Registry(), std::logic_error);
  EXPECT_THROW(Modules(), std::logic_error);
  EXPECT_THROW(UseWin32Apis(), std::logic_error);
#endif
}

// The program's clock reads its tick count through the system seam; a
// sleep moves it, and lets the hook run.
TEST(FakeSystem, TheSystemClocksTickCountIsTheSeams) {
  InstalledFakes fakes;
  fakes.system.SetTickCount(0xFFFFFF00u);
  EXPECT_EQ(SystemClock().TickCount(), 0xFFFFFF00u);
  int woken = 0;
  fakes.system.OnSleep([&] { ++woken; });
  System().Sleep(0x200);
  EXPECT_EQ(SystemClock().TickCount(), 0x100u);  // wrapped
  EXPECT_EQ(woken, 1);
  EXPECT_EQ(fakes.system.SleptMilliseconds(), 0x200u);
}

}  // namespace
