// Listing the month logs of a folder and the folder itself, on the real
// system (under Wine here) and on the fakes alike.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "winapi/WinApi.h"
#include "support/fakes/FakeFiles.h"
#include "winapi/win32/Win32Api.h"

namespace {

class Win32MonthFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    ASSERT_NE(GetTempPathA(sizeof temp, temp), 0u);
    dir_ = std::string(temp) + "linkhora-months-" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryA(dir_.c_str(), nullptr)) << dir_;
    GetCurrentDirectoryA(sizeof temp, temp);
    home_ = temp;
    ASSERT_TRUE(SetCurrentDirectoryA(dir_.c_str()));
  }
  void TearDown() override {
    for (const std::string& name : made_) DeleteFileA(name.c_str());
    RemoveDirectoryA("Linkhora 200403.tvx");
    SetCurrentDirectoryA(home_.c_str());
    EXPECT_TRUE(RemoveDirectoryA(dir_.c_str())) << dir_;
  }
  std::string dir_, home_;
  std::vector<std::string> made_;
};

TEST_F(Win32MonthFiles, FindFilesAnswersAsTheFakeDoes) {
  winapi::fakes::FakeFiles fake;
  for (const char* name : {"Linkhora 200401.tvx", "linkhora 200402.TVX", "Linkhora 2004011.tvx",
                           "Linkhora 20040.tvx", "Linkhora Conectado.tvx", "Linkhora 200401.tvx.bak"}) {
    HANDLE h = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << name;
    CloseHandle(h);
    made_.push_back(name);
    fake.SetFile(name, "");
  }
  CreateDirectoryA("Linkhora 200403.tvx", nullptr);  // a folder is no log
  fake.MakeDirectory("Linkhora 200403.tvx");

  auto sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  const auto real = sorted(winapi::win32::FileApi().FindFiles("Linkhora ??????.tvx"));
  EXPECT_EQ(real, (std::vector<std::string>{"Linkhora 200401.tvx", "linkhora 200402.TVX"}));
  EXPECT_EQ(sorted(fake.FindFiles("Linkhora ??????.tvx")), real);
}

TEST_F(Win32MonthFiles, TheCurrentDirectoryReadsBackWithTheSizeNeededAndATestProgramHasNoVersionRecord) {
  auto& system = winapi::win32::SystemApi();
  char buffer[MAX_PATH];
  const std::uint32_t length = system.GetCurrentDirectoryA(sizeof buffer, buffer);
  ASSERT_GT(length, 0u);
  std::string shown(buffer, length), expected = dir_;
  // GetTempPath may give a short name; compare the long forms.
  char longShown[MAX_PATH], longExpected[MAX_PATH];
  GetLongPathNameA(shown.c_str(), longShown, MAX_PATH);
  GetLongPathNameA(expected.c_str(), longExpected, MAX_PATH);
  EXPECT_STREQ(longShown, longExpected);
  EXPECT_GT(system.GetCurrentDirectoryA(2, buffer), 2u);  // the size needed
  // The test program carries no version record.
  EXPECT_EQ(system.VersionResource(), "");
}

}  // namespace
