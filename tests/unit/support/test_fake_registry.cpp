#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/fakes/FakeRegistry.h"
#include "support/fakes/PerfDataBuilder.h"

using namespace winapi;
using namespace winapi::fakes;

namespace {

const char* const kRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class FakeRegistryTest : public ::testing::Test {
 protected:
  HKey Open(HKey root, const char* path, std::uint32_t access, long expected = kErrorSuccess) {
    HKey key = 0;
    EXPECT_EQ(reg.RegOpenKeyExA(root, path, 0, access, &key), expected) << path;
    return key;
  }

  FakeRegistry reg;
};

TEST_F(FakeRegistryTest, OpensExistingKeysWithoutRegardToCaseAndRefusesMissingOnes) {
  reg.CreateKey(kHkeyLocalMachine, "System\\CurrentControlSet\\Control\\PerfStats\\Enum");

  HKey key = 0;
  EXPECT_EQ(reg.RegOpenKeyExA(kHkeyLocalMachine, "SYSTEM\\currentcontrolset\\Control\\PerfStats\\Enum", 0,
                              kKeyRead, &key),
            kErrorSuccess);
  EXPECT_NE(key, 0u);
  EXPECT_FALSE(IsPredefinedKey(key));

  HKey missing = 0x1234;
  EXPECT_EQ(reg.RegOpenKeyExA(kHkeyLocalMachine, "System\\CurrentControlSet\\Control\\PerfStats\\Nope", 0,
                              kKeyRead, &missing),
            kErrorFileNotFound);
  EXPECT_EQ(missing, 0x1234u) << "a failed open hands out no handle";
  EXPECT_EQ(reg.RegOpenKeyExA(kHkeyDynData, "PerfStats\\StatData", 0, kKeyRead, &missing), kErrorFileNotFound);
  EXPECT_EQ(reg.RegOpenKeyExA(kHkeyLocalMachine, "\\System", 0, kKeyRead, &missing), kErrorBadPathname);

  EXPECT_EQ(reg.OpenHandles(), 1u);
  EXPECT_EQ(reg.RegCloseKey(key), kErrorSuccess);
  EXPECT_EQ(reg.OpenHandles(), 0u);
  EXPECT_EQ(reg.RegCloseKey(key), kErrorInvalidHandle);
  EXPECT_EQ(reg.RegCloseKey(kHkeyLocalMachine), kErrorSuccess) << "closing a root is harmless";
}

TEST_F(FakeRegistryTest, EveryOpenGetsItsOwnHandle) {
  reg.CreateKey(kHkeyDynData, "PerfStats\\StatData");
  const HKey a = Open(kHkeyDynData, "PerfStats\\StatData", kKeyRead);
  const HKey b = Open(kHkeyDynData, "PerfStats\\StatData", kKeyRead);
  const HKey parent = Open(kHkeyDynData, "PerfStats", kKeyRead);
  const HKey child = Open(parent, "StatData", kKeyRead);  // relative to an open key
  EXPECT_NE(a, b);
  EXPECT_NE(child, a);
  EXPECT_EQ(reg.OpenKeyPaths(), (std::vector<std::string>{"HKDD\\PerfStats\\StatData", "HKDD\\PerfStats\\StatData",
                                                           "HKDD\\PerfStats", "HKDD\\PerfStats\\StatData"}));
  for (HKey k : {a, b, parent, child}) reg.RegCloseKey(k);
  EXPECT_EQ(reg.OpenHandles(), 0u);
}

TEST_F(FakeRegistryTest, QueryValueAnswersSizesAsWindowsDoes) {
  reg.SetValue(kHkeyDynData, "PerfStats\\StartStat", "Modem1\\ConnectSpeed", kRegBinary, {1, 2, 3, 4, 5, 6});
  const HKey key = Open(kHkeyDynData, "PerfStats\\StartStat", kKeyRead);

  struct Case {
    bool withData;
    std::uint32_t capacity;
    long result;
    std::uint32_t sizeAfter;
    bool copied;
  } const cases[] = {
      {false, 0, kErrorSuccess, 6, false},  // size and type only
      {false, 2, kErrorSuccess, 6, false},
      {true, 0, kErrorMoreData, 6, false},
      {true, 5, kErrorMoreData, 6, false},
      {true, 6, kErrorSuccess, 6, true},
      {true, 64, kErrorSuccess, 6, true},
  };
  for (const Case& c : cases) {
    std::uint8_t buffer[64];
    std::memset(buffer, 0xEE, sizeof buffer);
    std::uint32_t type = 99;
    std::uint32_t size = c.capacity;
    EXPECT_EQ(reg.RegQueryValueExA(key, "MODEM1\\connectspeed", &type, c.withData ? buffer : nullptr, &size), c.result)
        << "capacity " << c.capacity;
    EXPECT_EQ(size, c.sizeAfter) << "capacity " << c.capacity;
    EXPECT_EQ(type, kRegBinary);
    EXPECT_EQ(buffer[0], c.copied ? 1 : 0xEE) << "capacity " << c.capacity;
    if (c.copied) {
      EXPECT_EQ(buffer[6], 0xEE) << "nothing beyond the value is touched";
    }
  }

  std::uint8_t buffer[4];
  std::uint32_t size = 4;
  EXPECT_EQ(reg.RegQueryValueExA(key, "Modem2\\ConnectSpeed", nullptr, buffer, &size), kErrorFileNotFound);
  EXPECT_EQ(reg.RegQueryValueExA(key, "Modem1\\ConnectSpeed", nullptr, nullptr, nullptr), kErrorSuccess);
  EXPECT_EQ(reg.RegQueryValueExA(key, "Modem1\\ConnectSpeed", nullptr, buffer, nullptr), kErrorInvalidParameter);
  reg.RegCloseKey(key);
}

TEST_F(FakeRegistryTest, EnumeratesSubkeysInSortedOrderAndChecksTheNameCapacity) {
  // Windows lists subkeys sorted without regard to case.
  for (const char* name : {"bbb", "Sub", "Ccccccccccccccccc", "Aaa"}) {
    reg.CreateKey(kHkeyLocalMachine, std::string("Enum\\") + name);
  }
  reg.CreateKey(kHkeyLocalMachine, "Enum\\Sub\\Deeper");
  const HKey key = Open(kHkeyLocalMachine, "Enum", kKeyRead);

  std::uint32_t count = 0;
  EXPECT_EQ(reg.RegQueryInfoKeyA(key, &count), kErrorSuccess);
  EXPECT_EQ(count, 4u) << "direct subkeys only";

  struct Case {
    std::uint32_t index, capacity;
    long result;
    std::uint32_t lengthAfter;
    const char* name;
  } const cases[] = {
      {0, 33, kErrorSuccess, 3, "Aaa"},
      {1, 33, kErrorSuccess, 3, "bbb"},
      {2, 33, kErrorSuccess, 17, "Ccccccccccccccccc"},
      {3, 33, kErrorSuccess, 3, "Sub"},
      {4, 33, kErrorNoMoreItems, 33, ""},
      {0, 4, kErrorSuccess, 3, "Aaa"},            // exactly room for the zero
      {0, 3, kErrorMoreData, 3, ""},              // no room for the zero: length left alone
      {2, 8, kErrorMoreData, 8, ""},
  };
  for (const Case& c : cases) {
    char name[40] = "untouched";
    std::uint32_t length = c.capacity;
    EXPECT_EQ(reg.RegEnumKeyExA(key, c.index, name, &length), c.result) << c.index << "/" << c.capacity;
    EXPECT_EQ(length, c.lengthAfter) << c.index << "/" << c.capacity;
    if (c.result == kErrorSuccess) {
      EXPECT_STREQ(name, c.name);
    }
  }
  reg.RegCloseKey(key);
}

TEST_F(FakeRegistryTest, HandlesOnlyDoWhatTheirAccessAllows) {
  reg.SetString(kHkeyCurrentUser, "Software\\Linkhora", "Value", "x");
  reg.CreateKey(kHkeyCurrentUser, "Software\\Linkhora\\Sub");
  std::uint8_t data[8];
  char name[8];

  struct Case {
    std::uint32_t access;
    long query, info, enumerate, set, remove;
  } const cases[] = {
      {kKeyRead, kErrorSuccess, kErrorSuccess, kErrorSuccess, kErrorAccessDenied, kErrorAccessDenied},
      {kKeySetValue, kErrorAccessDenied, kErrorAccessDenied, kErrorAccessDenied, kErrorSuccess, kErrorSuccess},
      {kKeyAllAccess, kErrorSuccess, kErrorSuccess, kErrorSuccess, kErrorSuccess, kErrorSuccess},
  };
  for (const Case& c : cases) {
    reg.SetString(kHkeyCurrentUser, "Software\\Linkhora", "Value", "x");
    const HKey key = Open(kHkeyCurrentUser, "Software\\Linkhora", c.access);
    std::uint32_t size = sizeof data;
    std::uint32_t count = 0;
    std::uint32_t length = sizeof name;
    EXPECT_EQ(reg.RegQueryValueExA(key, "Value", nullptr, data, &size), c.query) << std::hex << c.access;
    EXPECT_EQ(reg.RegQueryInfoKeyA(key, &count), c.info) << std::hex << c.access;
    EXPECT_EQ(reg.RegEnumKeyExA(key, 0, name, &length), c.enumerate) << std::hex << c.access;
    EXPECT_EQ(reg.RegSetValueExA(key, "Other", kRegSz, reinterpret_cast<const std::uint8_t*>("y"), 2), c.set)
        << std::hex << c.access;
    EXPECT_EQ(reg.RegDeleteValueA(key, "Value"), c.remove) << std::hex << c.access;
    reg.RegCloseKey(key);
  }
  EXPECT_EQ(reg.RegQueryInfoKeyA(0x4321, nullptr), kErrorInvalidHandle);
}

TEST_F(FakeRegistryTest, ASetValueKeepsItsBytesAndASecondDeleteFindsNothing) {
  HKey key = 0;
  std::uint32_t disposition = 0;
  ASSERT_EQ(reg.RegCreateKeyExA(kHkeyLocalMachine, kRun, kKeyAllAccess, &key, &disposition), kErrorSuccess);
  const char path[] = "C:\\Linkhora\\linkhora.exe";
  EXPECT_EQ(reg.RegSetValueExA(key, "Tovri Linkhora", kRegSz, reinterpret_cast<const std::uint8_t*>(path),
                               sizeof path),
            kErrorSuccess);
  EXPECT_EQ(reg.StringValue(kHkeyLocalMachine, kRun, "tovri linkhora"), path);
  EXPECT_EQ(reg.Value(kHkeyLocalMachine, kRun, "Tovri Linkhora")->data.size(), sizeof path);

  EXPECT_EQ(reg.RegDeleteValueA(key, "Tovri Linkhora"), kErrorSuccess);
  EXPECT_EQ(reg.RegDeleteValueA(key, "Tovri Linkhora"), kErrorFileNotFound);
  EXPECT_FALSE(reg.Value(kHkeyLocalMachine, kRun, "Tovri Linkhora"));
  reg.RegCloseKey(key);
}

TEST_F(FakeRegistryTest, CreateKeyMakesTheKeysAboveAndTellsWhetherItCreated) {
  HKey key = 0;
  std::uint32_t disposition = 0;
  ASSERT_EQ(reg.RegCreateKeyExA(kHkeyLocalMachine, kRun, kKeyAllAccess, &key, &disposition), kErrorSuccess);
  EXPECT_EQ(disposition, 1u);
  EXPECT_TRUE(reg.KeyExists(kHkeyLocalMachine, "Software\\Microsoft\\Windows"));
  reg.RegCloseKey(key);

  ASSERT_EQ(reg.RegCreateKeyExA(kHkeyLocalMachine, "SOFTWARE\\microsoft\\Windows\\CurrentVersion\\Run", kKeyRead,
                                &key, &disposition),
            kErrorSuccess);
  EXPECT_EQ(disposition, 2u);
  EXPECT_EQ(reg.SubKeyNames(kHkeyLocalMachine, "Software"), std::vector<std::string>{"Microsoft"});

  // A new key needs the right to create subkeys in its parent; an existing one does not.
  HKey sub = 0;
  EXPECT_EQ(reg.RegCreateKeyExA(key, "New", kKeyRead, &sub, nullptr), kErrorAccessDenied);
  EXPECT_FALSE(reg.KeyExists(kHkeyLocalMachine, std::string(kRun) + "\\New"));
  reg.CreateKey(kHkeyLocalMachine, std::string(kRun) + "\\Old");
  EXPECT_EQ(reg.RegCreateKeyExA(key, "Old", kKeyRead, &sub, nullptr), kErrorSuccess);
  reg.RegCloseKey(sub);
  reg.RegCloseKey(key);

  EXPECT_EQ(reg.RegCreateKeyExA(kHkeyCurrentUser, "\\Software", kKeyRead, &key, nullptr), kErrorBadPathname);
  EXPECT_EQ(reg.OpenHandles(), 0u);
}

TEST_F(FakeRegistryTest, DeniedAccessRefusesOnlyTheRightsDenied) {
  reg.CreateKey(kHkeyLocalMachine, kRun);
  reg.DenyAccess(kHkeyLocalMachine, kRun, kKeyWrite);

  HKey key = 0;
  EXPECT_EQ(reg.RegOpenKeyExA(kHkeyLocalMachine, kRun, 0, kKeyRead, &key), kErrorSuccess);
  reg.RegCloseKey(key);
  EXPECT_EQ(reg.RegOpenKeyExA(kHkeyLocalMachine, kRun, 0, kKeyWrite, &key), kErrorAccessDenied);
  EXPECT_EQ(reg.RegOpenKeyExA(kHkeyLocalMachine, kRun, 0, kKeyAllAccess, &key), kErrorAccessDenied);
  EXPECT_EQ(reg.RegCreateKeyExA(kHkeyLocalMachine, kRun, kKeyAllAccess, &key, nullptr), kErrorAccessDenied);
  EXPECT_EQ(reg.RegOpenKeyExA(kHkeyLocalMachine, "Software\\Microsoft", 0, kKeyAllAccess, &key), kErrorSuccess)
      << "the key above is not denied";
  reg.RegCloseKey(key);
  EXPECT_EQ(reg.OpenHandles(), 0u);
}

TEST_F(FakeRegistryTest, ALimitedUserCannotCreateAnythingUnderTheMachineKey) {
  reg.CreateKey(kHkeyLocalMachine, "Software\\Microsoft");
  reg.DenyAccess(kHkeyLocalMachine, "", kKeyWrite, /*subtree=*/true);

  HKey key = 0;
  EXPECT_EQ(reg.RegCreateKeyExA(kHkeyLocalMachine, kRun, kKeyAllAccess, &key, nullptr), kErrorAccessDenied);
  EXPECT_EQ(reg.RegCreateKeyExA(kHkeyLocalMachine, kRun, kKeyRead, &key, nullptr), kErrorAccessDenied)
      << "creating the key is the write";
  EXPECT_FALSE(reg.KeyExists(kHkeyLocalMachine, "Software\\Microsoft\\Windows"));
  EXPECT_EQ(reg.RegOpenKeyExA(kHkeyLocalMachine, "Software\\Microsoft", 0, kKeyRead, &key), kErrorSuccess);
  reg.RegCloseKey(key);
}

TEST_F(FakeRegistryTest, InjectedFailuresHitOnlyTheirValueOrOperationThatManyTimes) {
  reg.CreateKey(kHkeyLocalMachine, kRun);
  const HKey key = Open(kHkeyLocalMachine, kRun, kKeyAllAccess);
  const std::uint8_t data[] = "x";

  reg.FailSetValue(1013, "Tovri Linkhora");
  EXPECT_EQ(reg.RegSetValueExA(key, "Tovri Linkhora", kRegSz, data, 2), 1013);
  EXPECT_FALSE(reg.Value(kHkeyLocalMachine, kRun, "Tovri Linkhora"));
  EXPECT_EQ(reg.RegSetValueExA(key, "Other", kRegSz, data, 2), kErrorSuccess);

  reg.FailNext(RegOp::Any, kErrorNotEnoughMemory, 2);
  std::uint32_t size = 0;
  EXPECT_EQ(reg.RegQueryValueExA(key, "Other", nullptr, nullptr, &size), kErrorNotEnoughMemory);
  HKey other = 0;
  EXPECT_EQ(reg.RegOpenKeyExA(kHkeyLocalMachine, kRun, 0, kKeyRead, &other), kErrorNotEnoughMemory);
  EXPECT_EQ(reg.RegQueryValueExA(key, "Other", nullptr, nullptr, &size), kErrorSuccess);

  reg.FailNext(RegOp::Open, kErrorAccessDenied);
  EXPECT_EQ(reg.RegQueryValueExA(key, "Other", nullptr, nullptr, &size), kErrorSuccess) << "only opens fail";
  EXPECT_EQ(reg.RegOpenKeyExA(kHkeyLocalMachine, kRun, 0, kKeyRead, &other), kErrorAccessDenied);
  EXPECT_EQ(reg.RegOpenKeyExA(kHkeyLocalMachine, kRun, 0, kKeyRead, &other), kErrorSuccess);
  reg.RegCloseKey(other);
  reg.RegCloseKey(key);
  EXPECT_EQ(reg.OpenHandles(), 0u);
}

TEST_F(FakeRegistryTest, RecordsEveryCallWithItsMaskAndCapacity) {
  reg.SetDword(kHkeyDynData, "PerfStats\\StatData", "Modem1\\TotalBytesXmit", 4321);
  HKey key = 0;
  reg.RegOpenKeyExA(kHkeyDynData, "PerfStats\\StatData", 0, kKeyRead, &key);
  std::uint8_t value[4];
  std::uint32_t size = 4;
  reg.RegQueryValueExA(key, "Modem1\\TotalBytesXmit", nullptr, value, &size);
  size = 0;
  reg.RegQueryValueExA(key, "Modem1\\ConnectSpeed", nullptr, nullptr, &size);
  reg.RegCloseKey(key);

  const auto& calls = reg.Calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].op, RegOp::Open);
  EXPECT_EQ(calls[0].root, kHkeyDynData);
  EXPECT_EQ(calls[0].path, "PerfStats\\StatData");
  EXPECT_EQ(calls[0].access, kKeyRead);
  EXPECT_EQ(calls[1].op, RegOp::QueryValue);
  EXPECT_EQ(calls[1].path, "PerfStats\\StatData");
  EXPECT_EQ(calls[1].value, "Modem1\\TotalBytesXmit");
  EXPECT_EQ(calls[1].capacity, 4u);
  EXPECT_TRUE(calls[1].withData);
  EXPECT_EQ(calls[1].result, kErrorSuccess);
  EXPECT_FALSE(calls[2].withData);
  EXPECT_EQ(calls[2].result, kErrorFileNotFound);
  EXPECT_EQ(calls[3].op, RegOp::Close);
  EXPECT_EQ(calls[3].path, "PerfStats\\StatData");
  std::uint32_t xmit;
  std::memcpy(&xmit, value, 4);
  EXPECT_EQ(xmit, 4321u);
}

TEST_F(FakeRegistryTest, AQueryHookCanPlayTheDynamicData) {
  // Windows 9x starts a statistic when its StartStat value is read.
  reg.SetDword(kHkeyDynData, "PerfStats\\StartStat", "Modem1\\TotalBytesRecv", 0);
  reg.OnQueryValue([this](HKey root, const std::string& path, const std::string& value) {
    if (root == kHkeyDynData && path == "PerfStats\\StartStat") reg.SetDword(kHkeyDynData, "PerfStats\\StatData", value, 77);
  });
  EXPECT_FALSE(reg.KeyExists(kHkeyDynData, "PerfStats\\StatData"));
  const HKey key = Open(kHkeyDynData, "PerfStats\\StartStat", kKeyRead);
  std::uint32_t size = 0;
  reg.RegQueryValueExA(key, "Modem1\\TotalBytesRecv", nullptr, nullptr, &size);
  reg.RegCloseKey(key);
  EXPECT_EQ(reg.Value(kHkeyDynData, "PerfStats\\StatData", "Modem1\\TotalBytesRecv")->data,
            (std::vector<std::uint8_t>{77, 0, 0, 0}));
}

TEST_F(FakeRegistryTest, PerformanceDataByDefaultAnswersAsWineDoes) {
  std::vector<std::uint8_t> buffer(8192, 0xEE);
  for (std::uint32_t capacity : {0u, 95u}) {
    std::uint32_t size = capacity;
    EXPECT_EQ(reg.RegQueryValueExA(kHkeyPerformanceData, "906", nullptr, buffer.data(), &size), kErrorMoreData);
    EXPECT_EQ(size, 0u);
  }
  std::uint32_t type = 0;
  std::uint32_t size = 8192;
  EXPECT_EQ(reg.RegQueryValueExA(kHkeyPerformanceData, "906", &type, buffer.data(), &size), kErrorSuccess);
  EXPECT_EQ(size, 96u);
  EXPECT_EQ(type, kRegBinary);
  EXPECT_EQ(std::memcmp(buffer.data(), "P\0E\0R\0F\0", 8), 0);
  EXPECT_EQ(perf::Get32(buffer, perf::kBlockNumObjectTypes), 0u);
  EXPECT_EQ(buffer[96], 0xEE);
}

TEST_F(FakeRegistryTest, ServedPerformanceDataNeedsABufferBigEnough) {
  PerfDataBuilder builder;
  builder.AddObject(906).AddCounter(872, 8).SetNoInstances({1234});
  builder.SetLength(10000);
  const std::vector<std::uint8_t> answer = builder.Build();
  ServePerfData(reg, answer);

  std::vector<std::uint8_t> buffer(10240);
  for (std::uint32_t capacity : {8192u, 9216u}) {
    std::uint32_t size = capacity;
    EXPECT_EQ(reg.RegQueryValueExA(kHkeyPerformanceData, "906", nullptr, buffer.data(), &size), kErrorMoreData);
  }
  std::uint32_t size = 10240;
  EXPECT_EQ(reg.RegQueryValueExA(kHkeyPerformanceData, "906", nullptr, buffer.data(), &size), kErrorSuccess);
  EXPECT_EQ(size, 10000u);
  EXPECT_TRUE(std::equal(answer.begin(), answer.end(), buffer.begin()));

  size = 10240;
  EXPECT_EQ(reg.RegQueryValueExA(kHkeyPerformanceData, "238", nullptr, buffer.data(), &size), kErrorSuccess);
  EXPECT_EQ(size, 96u) << "another object: the bare block";

  const auto& last = reg.Calls().back();
  EXPECT_EQ(last.root, kHkeyPerformanceData);
  EXPECT_EQ(last.value, "238");
  EXPECT_EQ(last.capacity, 10240u);
}

TEST_F(FakeRegistryTest, APerfSourceSeesTheNameAndCapacity) {
  std::vector<std::pair<std::string, std::uint32_t>> asked;
  reg.SetPerfSource([&](const std::string& name, std::uint32_t capacity) {
    asked.emplace_back(name, capacity);
    return PerfAnswer{kErrorSuccess, {1, 2, 3}, 3};
  });
  std::uint8_t buffer[16] = {};
  std::uint32_t size = sizeof buffer;
  EXPECT_EQ(reg.RegQueryValueExA(kHkeyPerformanceData, "906", nullptr, buffer, &size), kErrorSuccess);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(buffer[2], 3);
  EXPECT_EQ(asked, (std::vector<std::pair<std::string, std::uint32_t>>{{"906", 16}}));
}

}  // namespace
