#include <gtest/gtest.h>

#include "vcl/Registry.h"
#include "vcl/SysUtils.h"
#include "support/fakes/InstalledFakes.h"

namespace {

using winapi::fakes::FileOp;

class TextFiles : public ::testing::Test {
 protected:
  winapi::fakes::InstalledFakes fakes;
  TTextFile f;
};

TEST_F(TextFiles, WritesLinesEndedByCrLf) {
  f.AssignFile("a.txt");
  f.Rewrite();
  f.WriteLn("one");
  f.WriteLn("");
  f.CloseFile();
  f.Append();
  f.WriteLn("two");
  f.CloseFile();
  EXPECT_EQ(fakes.files.Contents("a.txt"), "one\r\n\r\ntwo\r\n");
  f.Rewrite();  // cuts the file
  f.WriteLn("three");
  f.CloseFile();
  EXPECT_EQ(fakes.files.Contents("a.txt"), "three\r\n");
}

TEST_F(TextFiles, ReadsLinesAndAnEmptyLineAtTheEnd) {
  struct Case {
    const char* contents;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"\r\n\r\n", {"", ""}},
      {"a\rb\r\nc\r\n", {"a", "c"}},  // a lone CR ends the text; the rest of that line is passed over
  };
  for (const auto& c : cases) {
    fakes.files.SetFile("r.txt", c.contents);
    f.AssignFile("r.txt");
    f.Reset();
    std::vector<std::string> lines;
    while (!f.Eof()) lines.push_back(f.ReadLn());
    EXPECT_EQ(lines, c.lines) << c.contents;
    EXPECT_EQ(f.ReadLn(), "");  // reading at the end yields an empty line
    f.CloseFile();
  }
  EXPECT_EQ(fakes.files.OpenHandles(), 0u);
}

TEST_F(TextFiles, FailuresRaiseTheSystemErrorCode) {
  using winapi::fakes::FakeFiles;
  struct Case {
    const char* name;
    std::function<void(FakeFiles&)> setup;
    std::function<void(TTextFile&)> action;
    long code;
    const char* message;
  } cases[] = {
      {"reset of a missing file", [](FakeFiles&) {}, [](TTextFile& t) { t.Reset(); }, 2, "N\xE3o foi poss\xEDvel acessar o arquivo x.txt (erro 2)."},
      {"append to a missing file", [](FakeFiles&) {}, [](TTextFile& t) { t.Append(); }, 2, "N\xE3o foi poss\xEDvel acessar o arquivo x.txt (erro 2)."},
      {"locked by another process", [](FakeFiles& f) { f.SetFile("x.txt", ""); f.LockFile("x.txt"); },
       [](TTextFile& t) { t.Append(); }, 32, "N\xE3o foi poss\xEDvel acessar o arquivo x.txt (erro 32)."},
      {"read-only directory", [](FakeFiles& f) { f.SetReadOnlyDirectory(true); },
       [](TTextFile& t) { t.Rewrite(); }, 5, "N\xE3o foi poss\xEDvel acessar o arquivo x.txt (erro 5)."},
      {"disk full", [](FakeFiles& f) { f.SetDiskCapacity(3); },
       [](TTextFile& t) { t.Rewrite(); t.WriteLn("too long"); }, 112, "N\xE3o foi poss\xEDvel acessar o arquivo x.txt (erro 112)."},
      {"a directory of that name", [](FakeFiles& f) { f.MakeDirectory("x.txt"); },
       [](TTextFile& t) { t.Reset(); }, 5, "N\xE3o foi poss\xEDvel acessar o arquivo x.txt (erro 5)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFiles files;
    winapi::SetFiles(&files);
    c.setup(files);
    {
      TTextFile t;
      t.AssignFile("x.txt");
      try {
        c.action(t);
        ADD_FAILURE() << "no error";
      } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, c.code);
        EXPECT_STREQ(e.what(), c.message);
      }
    }
    EXPECT_EQ(files.OpenHandles(), 0u);
    winapi::SetFiles(&fakes.files);
  }
}

TEST_F(TextFiles, AtomicReplaceLeavesTheOldFileWhenTheNewCannotBeWritten) {
  fakes.files.SetFile("m.txt", "old\r\n");
  ReplaceFileAtomically("m.txt", {"new"});
  EXPECT_EQ(fakes.files.Contents("m.txt"), "new\r\n");
  fakes.files.FailNext(FileOp::Write, winapi::kErrorDiskFull);
  EXPECT_THROW(ReplaceFileAtomically("m.txt", {"newer"}), EInOutError);
  EXPECT_EQ(fakes.files.Contents("m.txt"), "new\r\n");
  EXPECT_EQ(fakes.files.FileNames(), std::vector<std::string>{"m.txt"});
  EXPECT_EQ(fakes.files.OpenHandles(), 0u);
}

// ---------------------------------------------------------------- TRegistry

class RegistryObject : public ::testing::Test {
 protected:
  winapi::fakes::InstalledFakes fakes;
  static constexpr const char* kKey = "Software\\Test";
};

TEST_F(RegistryObject, ReadsWritesAndDeletesStrings) {
  TRegistry reg;
  reg.RootKey = winapi::kHkeyLocalMachine;
  EXPECT_FALSE(reg.OpenKey(kKey, false));
  EXPECT_EQ(reg.ReadString("v"), "");  // no open key
  ASSERT_TRUE(reg.OpenKey(kKey, true));
  EXPECT_EQ(reg.ReadString("v"), "");
  reg.WriteString("v", "C:\\a b\\x.exe");
  EXPECT_EQ(fakes.registry.Value(winapi::kHkeyLocalMachine, kKey, "v")->data.size(), 13u);  // with its zero
  EXPECT_EQ(reg.ReadString("v"), "C:\\a b\\x.exe");
  EXPECT_TRUE(reg.DeleteValue("v"));
  EXPECT_FALSE(reg.DeleteValue("v"));
  reg.CloseKey();
  EXPECT_EQ(fakes.registry.OpenHandles(), 0u);
}

TEST_F(RegistryObject, AWrongTypeOrARefusedWriteRaisesTheRegistrysErrorText) {
  fakes.registry.SetDword(winapi::kHkeyLocalMachine, kKey, "n", 5);
  TRegistry reg;
  reg.RootKey = winapi::kHkeyLocalMachine;
  ASSERT_TRUE(reg.OpenKey(kKey, true));
  try {
    reg.ReadString("n");
    ADD_FAILURE();
  } catch (const ERegistryException& e) {
    EXPECT_STREQ(e.what(), "Invalid data type for 'n'");
  }
  fakes.registry.FailSetValue(winapi::kErrorAccessDenied);
  try {
    reg.WriteString("s", "x");
    ADD_FAILURE();
  } catch (const ERegistryException& e) {
    EXPECT_STREQ(e.what(), "Failed to set data for 's'");
  }
}

}  // namespace
