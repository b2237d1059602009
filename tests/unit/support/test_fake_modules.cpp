#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fakes/FakeModules.h"

using namespace winapi;
using namespace winapi::fakes;

namespace {

unsigned long FakeRasEnumConnections(void*, unsigned long* cb, unsigned long* count) {
  *cb = 412;
  *count = 2;
  return 0;
}

void Nothing() {}

TEST(FakeModules, LoadsLooksUpAndFreesWithReferenceCounts) {
  FakeModules modules;
  modules.AddModule("rasapi32.dll").Export("RasEnumConnectionsA", &FakeRasEnumConnections);

  const HModule ras = modules.LoadLibraryA("rasapi32.dll");
  ASSERT_NE(ras, nullptr);
  EXPECT_EQ(modules.LoadLibraryA("RASAPI32"), ras) << "case and the .dll do not matter";
  EXPECT_EQ(modules.LoadLibraryA("C:\\WINDOWS\\SYSTEM\\RasApi32.DLL"), ras);
  EXPECT_EQ(modules.LoadCount("rasapi32"), 3);

  const FarProc found = modules.GetProcAddress(ras, "RasEnumConnectionsA");
  ASSERT_NE(found, nullptr);
  unsigned long cb = 0;
  unsigned long count = 0;
  EXPECT_EQ(reinterpret_cast<decltype(&FakeRasEnumConnections)>(found)(nullptr, &cb, &count), 0u);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(modules.GetProcAddress(ras, "rasenumconnectionsa"), nullptr) << "export names keep their case";
  EXPECT_EQ(modules.GetProcAddress(ras, "RasDialA"), nullptr);

  EXPECT_TRUE(modules.FreeLibrary(ras));
  EXPECT_TRUE(modules.FreeLibrary(ras));
  EXPECT_TRUE(modules.FreeLibrary(ras));
  EXPECT_EQ(modules.LoadCount("rasapi32.dll"), 0);
  EXPECT_FALSE(modules.FreeLibrary(ras)) << "nothing left to free";
  EXPECT_EQ(modules.GetProcAddress(ras, "RasEnumConnectionsA"), nullptr) << "a stale handle finds nothing";
  EXPECT_FALSE(modules.FreeLibrary(nullptr));
}

TEST(FakeModules, MissingOrFailingModulesDoNotLoad) {
  FakeModules modules;
  modules.AddModule("rnaph.dll").Export("RasEnumConnections", &Nothing).FailToLoad();
  EXPECT_EQ(modules.LoadLibraryA("rnaph.dll"), nullptr);
  EXPECT_EQ(modules.LoadLibraryA("rasapi32.dll"), nullptr);
  EXPECT_EQ(modules.LoadCount("rnaph.dll"), 0);

  modules.Find("RNAPH")->FailToLoad(false);
  EXPECT_NE(modules.LoadLibraryA("rnaph.dll"), nullptr);
}

TEST(FakeModules, GetModuleHandleFindsOnlyLoadedModulesAndAddsNoReference) {
  FakeModules modules;
  modules.AddModule("OLEAUT32.dll", 1);
  modules.AddModule("OLE32.dll");

  const HModule oleaut = modules.GetModuleHandleA("oleaut32");
  ASSERT_NE(oleaut, nullptr);
  EXPECT_EQ(modules.LoadCount("OLEAUT32"), 1);
  EXPECT_EQ(modules.GetModuleHandleA("OLE32"), nullptr) << "known but not loaded";
  EXPECT_EQ(modules.GetModuleHandleA(nullptr), ProgramModule());

  // Dropping the program's own reference unloads it; loading takes it back.
  EXPECT_TRUE(modules.FreeLibrary(oleaut));
  EXPECT_EQ(modules.GetModuleHandleA("OLEAUT32"), nullptr);
  EXPECT_EQ(modules.LoadLibraryA("OLEAUT32"), oleaut) << "a module keeps its handle";
  EXPECT_EQ(modules.LoadCount("OLEAUT32"), 1);
}

TEST(FakeModules, RecordsEveryCallInOrder) {
  FakeModules modules;
  modules.AddModule("rasapi32.dll").Export("RasEnumConnectionsA", &Nothing).Export("RasGetConnectStatusA", &Nothing);
  const HModule ras = modules.LoadLibraryA("rasapi32.dll");
  modules.GetProcAddress(ras, "RasEnumConnectionsA");
  modules.GetProcAddress(ras, "RasGetConnectStatusA");
  modules.GetProcAddress(ras, reinterpret_cast<const char*>(std::uintptr_t{7}));
  modules.GetModuleHandleA("ole32");

  EXPECT_EQ(modules.Calls(), (std::vector<ModuleCall>{
                                 {ModuleOp::Load, "rasapi32.dll", ""},
                                 {ModuleOp::GetProc, "rasapi32.dll", "RasEnumConnectionsA"},
                                 {ModuleOp::GetProc, "rasapi32.dll", "RasGetConnectStatusA"},
                                 {ModuleOp::GetProc, "rasapi32.dll", "#7"},
                                 {ModuleOp::GetHandle, "ole32", ""},
                             }));
  EXPECT_EQ(modules.CountCalls(ModuleOp::GetProc), 3u);
  EXPECT_EQ(modules.CountCalls(ModuleOp::Free), 0u);
}

}  // namespace
