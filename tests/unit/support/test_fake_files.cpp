#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fakes/FakeFiles.h"

using namespace winapi;
using namespace winapi::fakes;

namespace {

class FakeFilesTest : public ::testing::Test {
 protected:
  HFile Open(const std::string& name, FileOpen mode, long expected = kErrorSuccess) {
    HFile file = 0;
    EXPECT_EQ(files.Open(name, mode, &file), expected) << name;
    if (expected != kErrorSuccess) {
      EXPECT_EQ(file, kInvalidFile);
    }
    return file;
  }

  long Write(HFile file, const std::string& text) { return files.Write(file, text.data(), text.size()); }

  // Reads to the end in small pieces, as a line reader does.
  std::string ReadAll(HFile file) {
    std::string text;
    char piece[3];
    std::size_t got = 0;
    while (files.Read(file, piece, sizeof piece, &got) == kErrorSuccess && got > 0) text.append(piece, got);
    return text;
  }

  // Writes name whole with the given mode and closes it.
  long Store(const std::string& name, FileOpen mode, const std::string& text) {
    HFile file = 0;
    if (const long rc = files.Open(name, mode, &file)) return rc;
    const long rc = Write(file, text);
    files.Close(file);
    return rc;
  }

  FakeFiles files;
};

TEST_F(FakeFilesTest, RewriteAppendAndReadBack) {
  ASSERT_EQ(Store("Linkhora 200401.tvx", FileOpen::Rewrite, "first\r\n"), kErrorSuccess);
  ASSERT_EQ(Store("LINKHORA 200401.TVX", FileOpen::Append, "second\r\n"), kErrorSuccess);
  EXPECT_EQ(files.Contents("linkhora 200401.tvx"), "first\r\nsecond\r\n");
  EXPECT_EQ(files.FileNames(), std::vector<std::string>{"Linkhora 200401.tvx"}) << "the name keeps its first spelling";

  const HFile in = Open("Linkhora 200401.tvx", FileOpen::Read);
  EXPECT_EQ(ReadAll(in), "first\r\nsecond\r\n");
  std::size_t got = 99;
  char c;
  EXPECT_EQ(files.Read(in, &c, 1, &got), kErrorSuccess);
  EXPECT_EQ(got, 0u) << "at the end";
  files.Close(in);

  ASSERT_EQ(Store("Linkhora 200401.tvx", FileOpen::Rewrite, "new"), kErrorSuccess);
  EXPECT_EQ(files.Contents("Linkhora 200401.tvx"), "new");
  EXPECT_EQ(files.OpenHandles(), 0u);
}

TEST_F(FakeFilesTest, AMissingFileOrAClosedHandleAnswersTheSystemsError) {
  Open("nope.tvx", FileOpen::Read, kErrorFileNotFound);
  Open("nope.tvx", FileOpen::Append, kErrorFileNotFound);
  Open("", FileOpen::Rewrite, kErrorPathNotFound);
  EXPECT_FALSE(files.Exists("nope.tvx"));
  EXPECT_FALSE(files.HasFile("nope.tvx")) << "a failed append creates nothing";
  EXPECT_EQ(files.Delete("nope.tvx"), kErrorFileNotFound);
  EXPECT_EQ(files.Rename("nope.tvx", "other.tvx"), kErrorFileNotFound);

  const HFile file = Open("a.tvx", FileOpen::Rewrite);
  EXPECT_EQ(files.Close(file), kErrorSuccess);
  EXPECT_EQ(Write(file, "late"), kErrorInvalidHandle);
  EXPECT_EQ(files.Flush(file), kErrorInvalidHandle);
  EXPECT_EQ(files.Close(file), kErrorInvalidHandle);
}

TEST_F(FakeFilesTest, AHandleDoesOnlyWhatItsModeAllows) {
  files.SetFile("a.tvx", "abc");
  const HFile in = Open("a.tvx", FileOpen::Read);
  const HFile out = Open("b.tvx", FileOpen::Rewrite);
  char c;
  std::size_t got = 0;
  EXPECT_EQ(Write(in, "x"), kErrorAccessDenied);
  EXPECT_EQ(files.Flush(in), kErrorAccessDenied);
  EXPECT_EQ(files.Read(out, &c, 1, &got), kErrorAccessDenied);
  EXPECT_EQ(files.Flush(out), kErrorSuccess);
  files.Close(in);
  files.Close(out);
  EXPECT_EQ(files.Contents("a.tvx"), "abc");
}

TEST_F(FakeFilesTest, AFileOpenForWritingCanBeReadButNotOpenedAgainMovedOrReplaced) {
  const HFile writer = Open("log.tvx", FileOpen::Rewrite);
  ASSERT_EQ(Write(writer, "line\r\n"), kErrorSuccess);

  // A file we are writing can still be read, and shows what was written.
  const HFile reader = Open("log.tvx", FileOpen::Read);
  EXPECT_EQ(ReadAll(reader), "line\r\n");
  files.Close(reader);

  Open("log.tvx", FileOpen::Append, kErrorSharingViolation);
  Open("log.tvx", FileOpen::Rewrite, kErrorSharingViolation);
  EXPECT_EQ(files.Delete("log.tvx"), kErrorSharingViolation);
  EXPECT_EQ(files.Rename("log.tvx", "other.tvx"), kErrorSharingViolation);
  files.SetFile("new.tvx", "n");
  EXPECT_EQ(files.Rename("new.tvx", "log.tvx"), kErrorAccessDenied) << "an open target cannot be replaced";
  EXPECT_EQ(files.OpenFileNames(), std::vector<std::string>{"log.tvx"});

  files.Close(writer);
  EXPECT_EQ(files.Rename("new.tvx", "LOG.tvx"), kErrorSuccess);
  EXPECT_EQ(files.Contents("log.tvx"), "n");
  EXPECT_FALSE(files.HasFile("new.tvx"));
}

TEST_F(FakeFilesTest, AFullDiskTakesNoPartOfAWriteThatDoesNotFit) {
  files.SetDiskCapacity(10);
  files.SetFile("old.tvx", "1234");
  const HFile file = Open("log.tvx", FileOpen::Rewrite);
  EXPECT_EQ(Write(file, "abcd"), kErrorSuccess);
  EXPECT_EQ(Write(file, "efg"), kErrorDiskFull);
  EXPECT_EQ(files.Contents("log.tvx"), "abcd");
  EXPECT_EQ(Write(file, "ef"), kErrorSuccess) << "what fits still lands";
  EXPECT_EQ(files.UsedBytes(), 10u);
  files.Close(file);

  // Rewriting gives the old bytes back first.
  EXPECT_EQ(Store("log.tvx", FileOpen::Rewrite, "uvwxyz"), kErrorSuccess);
  EXPECT_EQ(files.Contents("log.tvx"), "uvwxyz");
}

TEST_F(FakeFilesTest, AReadOnlyDirectoryRefusesEveryChange) {
  files.SetFile("log.tvx", "kept");
  files.SetReadOnlyDirectory(true);
  Open("log.tvx", FileOpen::Rewrite, kErrorAccessDenied);
  Open("log.tvx", FileOpen::Append, kErrorAccessDenied);
  Open("new.tvx", FileOpen::Rewrite, kErrorAccessDenied);
  Open("new.tvx", FileOpen::Append, kErrorFileNotFound);
  EXPECT_EQ(files.Delete("log.tvx"), kErrorAccessDenied);
  EXPECT_EQ(files.Rename("log.tvx", "other.tvx"), kErrorAccessDenied);

  const HFile in = Open("log.tvx", FileOpen::Read);
  EXPECT_EQ(ReadAll(in), "kept");
  files.Close(in);
  EXPECT_EQ(files.FileNames(), std::vector<std::string>{"log.tvx"});
}

TEST_F(FakeFilesTest, AFileHeldByAnotherProcessOrADirectoryRefusesEveryOpenAndChange) {
  files.SetFile("held.tvx", "x");
  files.LockFile("held.tvx");
  files.MakeDirectory("Linkhora Conectado.tvx");

  for (FileOpen mode : {FileOpen::Read, FileOpen::Append, FileOpen::Rewrite}) {
    Open("held.tvx", mode, kErrorSharingViolation);
    Open("linkhora conectado.tvx", mode, kErrorAccessDenied);
  }
  EXPECT_EQ(files.Delete("held.tvx"), kErrorSharingViolation);
  EXPECT_EQ(files.Delete("Linkhora Conectado.tvx"), kErrorAccessDenied);
  EXPECT_TRUE(files.Exists("Linkhora Conectado.tvx"));  // there, but not a file to read
  EXPECT_TRUE(files.Exists("held.tvx"));
  files.SetFile("tmp.tvx", "t");
  EXPECT_EQ(files.Rename("tmp.tvx", "Linkhora Conectado.tvx"), kErrorAccessDenied);

  files.LockFile("held.tvx", false);
  EXPECT_EQ(files.Delete("held.tvx"), kErrorSuccess);
}

TEST_F(FakeFilesTest, FailNextHitsOnlyThatOperationThatManyTimes) {
  files.FailNext(FileOp::Write, kErrorLockViolation, 2);
  const HFile file = Open("a.tvx", FileOpen::Rewrite);
  EXPECT_EQ(Write(file, "1"), kErrorLockViolation);
  EXPECT_EQ(files.Flush(file), kErrorSuccess);
  EXPECT_EQ(Write(file, "2"), kErrorLockViolation);
  EXPECT_EQ(Write(file, "3"), kErrorSuccess);
  EXPECT_EQ(files.Contents("a.tvx"), "3");

  // A close that fails still lets go of the handle.
  files.FailNext(FileOp::Close, kErrorDiskFull);
  EXPECT_EQ(files.Close(file), kErrorDiskFull);
  EXPECT_EQ(files.OpenHandles(), 0u);

  files.FailNext(FileOp::Any, kErrorAccessDenied);
  EXPECT_FALSE(files.Exists("a.tvx"));
  EXPECT_TRUE(files.Exists("a.tvx"));
}

TEST_F(FakeFilesTest, APowerCutKeepsOnlyWhatWasFlushed) {
  files.SetFile("marker.tvx", "old\r\n");
  files.SetFile("log.tvx", "connect\r\n");

  // Replaced through a flushed temporary: the new marker survives.
  HFile tmp = Open("marker.tmp", FileOpen::Rewrite);
  Write(tmp, "new\r\n");
  files.Flush(tmp);
  files.Close(tmp);
  ASSERT_EQ(files.Rename("marker.tmp", "marker.tvx"), kErrorSuccess);

  // Appended and closed but never flushed: lost.
  HFile log = Open("log.tvx", FileOpen::Append);
  Write(log, "disconnect\r\n");
  files.Close(log);

  // Still open when the power goes, half flushed.
  HFile other = Open("other.tvx", FileOpen::Rewrite);
  Write(other, "a");
  files.Flush(other);
  Write(other, "b");

  files.PowerCut();
  EXPECT_EQ(files.Contents("marker.tvx"), "new\r\n");
  EXPECT_EQ(files.Contents("log.tvx"), "connect\r\n");
  EXPECT_EQ(files.Contents("other.tvx"), "a");
  EXPECT_EQ(files.OpenHandles(), 0u);
}

TEST_F(FakeFilesTest, AnUnflushedReplacementLeavesAnEmptyFileAfterAPowerCut) {
  files.SetFile("marker.tvx", "old\r\n");
  HFile tmp = Open("marker.tmp", FileOpen::Rewrite);
  Write(tmp, "new\r\n");
  files.Close(tmp);
  files.Rename("marker.tmp", "marker.tvx");
  files.PowerCut();
  EXPECT_EQ(files.Contents("marker.tvx"), "");
}

TEST_F(FakeFilesTest, TraceShowsTheOrderOfOperations) {
  files.SetFile("marker.tvx", "old");
  files.Exists("marker.tvx");
  HFile tmp = Open("marker.tmp", FileOpen::Rewrite);
  Write(tmp, "05/01/2004 21:07:33 - 200401\r\n");
  files.Flush(tmp);
  files.Close(tmp);
  files.Rename("marker.tmp", "marker.tvx");
  files.Delete("gone.tvx");
  EXPECT_EQ(files.Trace(), (std::vector<std::string>{
                               "exists marker.tvx",
                               "rewrite marker.tmp",
                               "write marker.tmp 30",
                               "flush marker.tmp",
                               "close marker.tmp",
                               "rename marker.tmp -> marker.tvx",
                               "delete gone.tvx = 2",
                           }));
  EXPECT_EQ(files.Calls()[2].size, 30u);
  EXPECT_EQ(files.Calls()[1].mode, FileOpen::Rewrite);
}

}  // namespace
