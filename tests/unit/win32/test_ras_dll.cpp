// TDialUp against the test rasapi32.dll through the real module services:
// the library is loaded by name, as the program loads it, from beside the
// test executable. Under Wine that needs WINEDLLOVERRIDES to include
// "rasapi32=n", or Wine's own rasapi32 answers with no connections.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "dialup/DialUp.h"
#include "vcl/Forms.h"
#include "support/headless/Headless.h"
#include "winapi/WinApi.h"

namespace {

std::string ExeFolder() {
  char path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string folder(path, n);
  return folder.substr(0, folder.find_last_of("\\/"));
}

struct Event {
  std::int32_t handle;
  std::int32_t state;
  std::string text;
  std::string entryName;
  std::string deviceType;
  std::string deviceName;
  friend bool operator==(const Event&, const Event&) = default;
};

void PrintTo(const Event& e, std::ostream* out) {
  *out << "{" << e.handle << ", " << e.state << ", \"" << e.text << "\", \"" << e.entryName << "\", \""
       << e.deviceType << "\", \"" << e.deviceName << "\"}";
}

class DialUpRasDll : public ::testing::Test {
 protected:
  DialUpRasDll()
      : modules_(&winapi::Modules()),
        registry_(&winapi::Registry()),
        system_(&winapi::System()),
        files_(&winapi::Files()) {
    winapi::UseWin32Apis();
    ResetDialUpModuleState();

    char previous[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof previous, previous);
    previousDirectory_ = previous;
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    directory_ = std::string(temp) + "linkhora-ras-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(directory_.c_str(), nullptr);
    SetCurrentDirectoryA(directory_.c_str());

    dialUp = new TDialUp(&app);
    dialUp->SetLanguage(Portuguese);
    dialUp->SetOnActiveConnection(TOnActiveConn::Of(&onActive));
  }

  ~DialUpRasDll() override {
    DeleteFileA("ras-control.txt");
    SetCurrentDirectoryA(previousDirectory_.c_str());
    RemoveDirectoryA(directory_.c_str());
    ResetDialUpModuleState();
    winapi::SetModules(modules_);
    winapi::SetRegistry(registry_);
    winapi::SetSystem(system_);
    winapi::SetFiles(files_);
  }

  void WriteControl(const std::string& text) {
    std::FILE* file = std::fopen("ras-control.txt", "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }

  // Which library the binding took: the test libraries say who they are.
  std::string BoundLibrary() const {
    if (!RasBound) return "(none)";
    auto name = reinterpret_cast<const char* (*)()>(GetProcAddress(static_cast<HMODULE>(RasModule), "RasTestLibrary"));
    return name ? name() : "the system's own";
  }

  winapi::IModuleApi* modules_;
  winapi::IRegistryApi* registry_;
  winapi::ISystemApi* system_;
  winapi::IFileApi* files_;
  std::string previousDirectory_;
  std::string directory_;

  headless::THeadlessBackend backend;
  TApplication app;
  TDialUp* dialUp = nullptr;
  std::vector<Event> events;
  std::function<void(TObject*, std::int32_t, TRasConnStatusA, const std::string&, const char*, int, const char*,
                     int, const char*, int)>
      onActive = [this](TObject*, std::int32_t handle, TRasConnStatusA status, const std::string& text,
                        const char* entry, int, const char* type, int, const char* device, int) {
        events.push_back({handle, status.rasconnstate, text, entry, type, device});
      };
};

TEST_F(DialUpRasDll, ListsTheConnectionsTheControlFileNames) {
  const std::string folder = ExeFolder();
  ASSERT_NE(GetFileAttributesA((folder + "\\rasapi32.dll").c_str()), INVALID_FILE_ATTRIBUTES)
      << "the test rasapi32.dll is not beside the test executable in " << folder;

  WriteControl(
      "# two dial-up links\r\n"
      "conn 17 8192 0 Provedor Internet | modem | U.S. Robotics 56K\r\n"
      "conn 0x2A 8192 678 Trabalho | isdn | ISDN adapter\r\n"
      "error-text 678 Sem resposta.\r\n");
  EXPECT_EQ(dialUp->ListActiveConnections(), 0);
  ASSERT_EQ(BoundLibrary(), "rasapi32") << "run with WINEDLLOVERRIDES including rasapi32=n";
  EXPECT_FALSE(RasFromRnaph);
  EXPECT_EQ(events, (std::vector<Event>{
                        {17, 8192, "Conectado", "Provedor Internet", "modem", "U.S. Robotics 56K"},
                        {42, 8192, "Sem resposta.", "Trabalho", "isdn", "ISDN adapter"},
                    }));

  // The library reads the file at every call: the links can drop.
  events.clear();
  WriteControl("conn 17 8193 0 Provedor Internet | modem | U.S. Robotics 56K\r\n");
  EXPECT_EQ(dialUp->ListActiveConnections(), 0);
  EXPECT_EQ(events, (std::vector<Event>{
                        {17, 8193, "Desconectado", "Provedor Internet", "modem", "U.S. Robotics 56K"},
                    }));

  events.clear();
  DeleteFileA("ras-control.txt");
  EXPECT_EQ(dialUp->ListActiveConnections(), 0);
  EXPECT_TRUE(events.empty());
}

// A hang-up closes that connection alone, at once, and only a listed one.
TEST_F(DialUpRasDll, AHangUpTakesTheConnectionOffTheList) {
  WriteControl("conn 17 8192 0 Provedor\nconn 18 8192 0 Trabalho");
  ASSERT_TRUE(RasHangUpAvailable()) << "run with WINEDLLOVERRIDES including rasapi32=n";
  EXPECT_EQ(RasHangUpA(17), 0u);
  EXPECT_EQ(RasHangUpA(17), 6u);  // listed no more
  EXPECT_EQ(RasHangUpA(99), 6u);
  EXPECT_EQ(dialUp->ListActiveConnections(), 0);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].entryName, "Trabalho");

  WriteControl("conn 18 8192 0 Trabalho\nno-hang-up\n");
  EXPECT_EQ(RasHangUpA(18), 6u);
  events.clear();
  EXPECT_EQ(dialUp->ListActiveConnections(), 0);
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(DialUpRasDll, EnumerationErrorsComeBackUnchanged) {
  std::string many;
  for (int i = 1; i <= 150; ++i) many += "conn " + std::to_string(i) + " 8192 0 Entrada " + std::to_string(i) + "\n";
  struct Case {
    const char* name;
    std::string control;
    std::int32_t result;
  };
  const Case cases[] = {
      {"more connections than the array holds", many, 603},
      {"the enumeration fails", "enum-error 632\nconn 1 8192 0 X\n", 632},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteControl(c.control);
    EXPECT_EQ(dialUp->ListActiveConnections(), c.result);
    EXPECT_TRUE(events.empty());
  }
  EXPECT_EQ(BoundLibrary(), "rasapi32") << "run with WINEDLLOVERRIDES including rasapi32=n";
}

TEST_F(DialUpRasDll, TheLibrarySkipsLinesItCannotRead) {
  const std::string longName(300, 'n');
  std::string control =
      "conn\n"
      "conn abc 8192 0 Letras\n"
      "conn 5 8192\n"
      "conn 99999999999 8192 0 Grande demais\n"
      "enum-error\n"
      "enum-error x\n"
      "status-error -\n"
      "error-text\n"
      "nada 1 2 3\n"
      "conn 3 8192 0 Bom | modem | Modem\r\n"
      "conn 4 8192 0 " + longName + " | tipo-longo-demais-aqui | " + longName + "\n" +
      std::string(10000, 'z') + "\n";
  const char zeros[] = "conn 6 8192 0 Zeros\0\0 | x\n";
  control.append(zeros, sizeof zeros - 1);
  control += "conn 7 8192 0 Ultima | | ";  // no line end
  WriteControl(control);
  EXPECT_EQ(dialUp->ListActiveConnections(), 0);
  EXPECT_EQ(events, (std::vector<Event>{
                        {3, 8192, "Conectado", "Bom", "modem", "Modem"},
                        {4, 8192, "Conectado", std::string(256, 'n'), "tipo-longo-demai", std::string(128, 'n')},
                        {7, 8192, "Conectado", "Ultima", "", ""},
                    }));
}

}  // namespace
