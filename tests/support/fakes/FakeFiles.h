// Files in memory with the answers Windows gives: names without regard to
// case, the open modes' sharing, the error codes, and a disk that keeps only
// what was flushed when the power goes.
//
// Faults: a disk of limited size (a write that does not fit fails with 112
// and writes nothing, as WriteFile on a full disk does: the space for the
// whole write is allocated before any byte lands), a read-only directory,
// a file held open by another process, a name that is a directory, and
// "fail the next N calls of an operation with this code".
#pragma once

#include <cstddef>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "winapi/WinApi.h"

namespace winapi::fakes {

enum class FileOp { Open, Write, Read, Flush, Close, Exists, Delete, Rename, Any };

struct FileCall {
  FileOp op;
  std::string name;  // the file the call was about (for handles, the file opened)
  std::string to;    // Rename only
  FileOpen mode;     // Open only
  std::size_t size;  // bytes asked to write or read
  long result;       // the answer (Exists: 0 for true, 2 for false)
};

std::ostream& operator<<(std::ostream& out, const FileCall& call);

class FakeFiles final : public IFileApi {
 public:
  // ---- the disk as the test sets it up and reads it back
  // Creates or replaces a file; its contents count as safely on the disk.
  void SetFile(const std::string& name, std::string contents);
  // Removes a file whatever holds it (the test's hand, not the program's).
  void RemoveFile(const std::string& name);
  bool HasFile(const std::string& name) const;
  std::optional<std::string> Contents(const std::string& name) const;
  std::vector<std::string> FileNames() const;  // files only, sorted by folded name
  std::size_t UsedBytes() const;

  // Names under `alias` are names under `folder`: one folder reached by two
  // paths (another drive letter, a share, a link).
  void SameFolder(const std::string& alias, const std::string& folder);
  // A name that is a directory: opening or deleting it gives 5.
  void MakeDirectory(const std::string& name);
  // Total bytes the files may hold; writes beyond fail with 112.
  void SetDiskCapacity(std::optional<std::size_t> bytes) { capacity_ = bytes; }
  // Nothing may be created, rewritten, appended to, deleted or renamed (5).
  void SetReadOnlyDirectory(bool readOnly) { readOnly_ = readOnly; }
  // Another process holds the file open without sharing: every open, delete
  // or rename of it gives 32 (rename onto it, 5). Creates it empty if missing.
  void LockFile(const std::string& name, bool locked = true);
  // Another process has the file open for reading, sharing reading only:
  // readers pass, anything that asks to write gives 32.
  void HoldForReading(const std::string& name, bool held = true);
  // The file's read-only attribute: it may be read, not written or deleted.
  void SetReadOnlyFile(const std::string& name, bool readOnly = true);
  // A rename replaces a read-only target, as Wine's MoveFileEx does (Windows
  // refuses with 5).
  bool RenameOverReadOnly = false;
  // The next count calls of op (or of any operation) answer code and do
  // nothing; with a name, only calls about that file count.
  void FailNext(FileOp op, long code, int count = 1, const std::string& name = {});
  // The next count writes put only their first `bytes` bytes in the file and
  // then fail with code, as a write that stops half way (a disk that fills
  // up mid-write, a network drive that goes away).
  void BreakNextWrite(std::size_t bytes, long code, int count = 1, const std::string& name = {});
  // The power goes just before the call after the next `calls` calls (0: before
  // the very next one): PowerCut, and from then on every call fails with 21
  // (ERROR_NOT_READY) and Exists says no, until PowerOn. A program that
  // "dies" this way writes nothing more.
  void CutPowerAfter(std::size_t calls);
  void PowerOn();
  bool PowerIsOff() const { return powerOff_; }
  // Calls answered since the last ClearCalls (what CutPowerAfter counts).
  std::size_t CallCount() const { return calls_.size(); }

  // The machine loses power: every handle is gone and every file holds what
  // was last flushed (created and never flushed: empty). Creating, deleting
  // and renaming count as done, as the file system journals them; so do the
  // files the test set. Locks of other processes end too.
  void PowerCut();

  std::size_t OpenHandles() const { return handles_.size(); }
  std::vector<std::string> OpenFileNames() const;

  const std::vector<FileCall>& Calls() const { return calls_; }
  // The calls as short lines, e.g. "rewrite Linkhora.tmp", "write Linkhora.tmp 30",
  // "flush Linkhora.tmp", "close Linkhora.tmp", "rename Linkhora.tmp -> Linkhora.tvx";
  // a failed call ends in " = <code>".
  std::vector<std::string> Trace() const;
  void ClearCalls() { calls_.clear(); }

  // ---- IFileApi
  long Open(const std::string& name, FileOpen mode, HFile* file) override;
  long Write(HFile file, const void* data, std::size_t size) override;
  long Read(HFile file, void* data, std::size_t size, std::size_t* got) override;
  long Flush(HFile file) override;
  long Close(HFile file) override;
  bool Exists(const std::string& name) override;
  bool ReadOnly(const std::string& name) override;
  long Delete(const std::string& name) override;
  long Rename(const std::string& from, const std::string& to) override;
  long Truncate(HFile file, std::uint64_t size) override;
  long LockRange(HFile file, std::uint64_t offset, std::uint64_t length) override;
  long UnlockRange(HFile file, std::uint64_t offset, std::uint64_t length) override;
  std::vector<std::string> FindFiles(const std::string& pattern) override;

 private:
  // The folded name, through the folder aliases.
  std::string Key(const std::string& name) const;
  std::vector<std::pair<std::string, std::string>> aliases_;
  struct File {
    std::string name;
    std::string data;
    std::string durable;
    bool directory = false;
    bool locked = false;
    bool heldForReading = false;
    bool readOnly = false;
  };
  struct RangeLock {
    HFile owner;
    std::uint64_t offset, length;
  };
  std::map<std::string, std::vector<RangeLock>> rangeLocks_;  // by folded name
  // Another handle's locked range overlaps [offset, offset + length).
  bool RangeLockedByOther(const std::string& key, HFile file, std::uint64_t offset, std::uint64_t length) const;
  struct Handle {
    std::string key;
    FileOpen mode;
    std::size_t position;
  };
  struct Fault {
    FileOp op;
    long code;
    int count;
    std::size_t partial = 0;  // Write: bytes that land before the failure
    std::string key;          // only calls about this file; empty: any
  };

  File* Lookup(const std::string& name);
  const File* Lookup(const std::string& name) const;
  bool OpenByUs(const std::string& key) const;
  long TakeFault(FileOp op, const std::string& name, std::size_t* partial = nullptr);
  // Counts a call towards the power cut; true when the power is off.
  bool Dark();
  long Record(FileOp op, std::string name, long result, std::size_t size = 0, FileOpen mode = FileOpen::Read,
              std::string to = {});
  std::string NameOf(HFile file) const;

  long DoOpen(const std::string& name, FileOpen mode, HFile* file);
  long DoWrite(HFile file, const void* data, std::size_t size);
  long DoRead(HFile file, void* data, std::size_t size, std::size_t* got);
  long DoDelete(const std::string& name);
  long DoRename(const std::string& from, const std::string& to);

  std::map<std::string, File> files_;  // by folded name
  std::map<HFile, Handle> handles_;
  HFile nextHandle_ = 0x100;
  std::optional<std::size_t> capacity_;
  bool readOnly_ = false;
  std::vector<Fault> faults_;
  std::vector<FileCall> calls_;
  std::optional<std::size_t> cutIn_;
  bool powerOff_ = false;
};

}  // namespace winapi::fakes
