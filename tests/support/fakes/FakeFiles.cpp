#include "support/fakes/FakeFiles.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <sstream>

#include "support/fakes/FoldCase.h"

namespace winapi::fakes {
namespace {

std::string FileKey(const std::string& name) {
  std::string key = FoldCase(name);
  std::replace(key.begin(), key.end(), '/', '\\');
  return key;
}

bool Writes(FileOpen mode) { return mode != FileOpen::Read; }

const char* OpenWord(FileOpen mode) {
  switch (mode) {
    case FileOpen::Read: return "open";
    case FileOpen::Append: return "append";
    case FileOpen::Rewrite: return "rewrite";
    case FileOpen::Create: return "create";
    case FileOpen::Shared: return "share";
  }
  return "?";
}

std::string Line(const FileCall& call) {
  std::ostringstream out;
  switch (call.op) {
    case FileOp::Open: out << OpenWord(call.mode) << ' ' << call.name; break;
    case FileOp::Write: out << "write " << call.name << ' ' << call.size; break;
    case FileOp::Read: out << "read " << call.name << ' ' << call.size; break;
    case FileOp::Flush: out << "flush " << call.name; break;
    case FileOp::Close: out << "close " << call.name; break;
    case FileOp::Exists: out << "exists " << call.name; break;
    case FileOp::Delete: out << "delete " << call.name; break;
    case FileOp::Rename: out << "rename " << call.name << " -> " << call.to; break;
    case FileOp::Any: out << "? " << call.name; break;
  }
  if (call.result != kErrorSuccess) out << " = " << call.result;
  return out.str();
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const FileCall& call) { return out << Line(call); }

// ---------------------------------------------------------------- test side

void FakeFiles::SetFile(const std::string& name, std::string contents) {
  File& file = files_[Key(name)];
  file.name = name;
  file.directory = false;
  file.durable = contents;
  file.data = std::move(contents);
}

void FakeFiles::RemoveFile(const std::string& name) {
  const std::string key = Key(name);
  std::erase_if(handles_, [&](const auto& h) { return h.second.key == key; });
  rangeLocks_.erase(key);
  files_.erase(key);
}

bool FakeFiles::HasFile(const std::string& name) const {
  const File* file = Lookup(name);
  return file && !file->directory;
}

std::optional<std::string> FakeFiles::Contents(const std::string& name) const {
  const File* file = Lookup(name);
  if (file == nullptr || file->directory) return std::nullopt;
  return file->data;
}

std::vector<std::string> FakeFiles::FileNames() const {
  std::vector<std::string> names;
  for (const auto& [key, file] : files_) {
    if (!file.directory) names.push_back(file.name);
  }
  return names;
}

std::size_t FakeFiles::UsedBytes() const {
  std::size_t used = 0;
  for (const auto& [key, file] : files_) used += file.data.size();
  return used;
}

void FakeFiles::MakeDirectory(const std::string& name) {
  File& file = files_[Key(name)];
  file = File{};
  file.name = name;
  file.directory = true;
}

void FakeFiles::LockFile(const std::string& name, bool locked) {
  const std::string key = Key(name);
  auto it = files_.find(key);
  if (it == files_.end()) {
    if (!locked) return;
    it = files_.emplace(key, File{}).first;
    it->second.name = name;
  }
  it->second.locked = locked;
}

void FakeFiles::HoldForReading(const std::string& name, bool held) {
  const std::string key = Key(name);
  auto it = files_.find(key);
  if (it == files_.end()) {
    if (!held) return;
    it = files_.emplace(key, File{}).first;
    it->second.name = name;
  }
  it->second.heldForReading = held;
}

bool FakeFiles::ReadOnly(const std::string& name) {
  const auto it = files_.find(Key(name));
  return !Dark() && it != files_.end() && it->second.readOnly;
}

void FakeFiles::SetReadOnlyFile(const std::string& name, bool readOnly) {
  const auto it = files_.find(Key(name));
  if (it != files_.end()) it->second.readOnly = readOnly;
}

void FakeFiles::FailNext(FileOp op, long code, int count, const std::string& name) {
  faults_.push_back({op, code, count, 0, name.empty() ? std::string() : Key(name)});
}

void FakeFiles::BreakNextWrite(std::size_t bytes, long code, int count, const std::string& name) {
  faults_.push_back({FileOp::Write, code, count, bytes, name.empty() ? std::string() : Key(name)});
}

void FakeFiles::CutPowerAfter(std::size_t calls) {
  cutIn_ = calls;
  if (calls == 0) {
    cutIn_.reset();
    PowerCut();
    powerOff_ = true;
  }
}

void FakeFiles::PowerOn() {
  powerOff_ = false;
  cutIn_.reset();
}

bool FakeFiles::Dark() {
  if (cutIn_) {
    if (*cutIn_ == 0) {
      cutIn_.reset();
      PowerCut();
      powerOff_ = true;
    } else {
      --*cutIn_;
    }
  }
  return powerOff_;
}

void FakeFiles::PowerCut() {
  handles_.clear();
  rangeLocks_.clear();
  for (auto& [key, file] : files_) {
    file.data = file.durable;
    file.locked = false;
    file.heldForReading = false;
  }
}

std::vector<std::string> FakeFiles::OpenFileNames() const {
  std::vector<std::string> names;
  for (const auto& [handle, open] : handles_) names.push_back(files_.at(open.key).name);
  return names;
}

std::vector<std::string> FakeFiles::Trace() const {
  std::vector<std::string> lines;
  lines.reserve(calls_.size());
  for (const FileCall& call : calls_) lines.push_back(Line(call));
  return lines;
}

// ---------------------------------------------------------------- helpers

FakeFiles::File* FakeFiles::Lookup(const std::string& name) {
  const auto it = files_.find(Key(name));
  return it == files_.end() ? nullptr : &it->second;
}

const FakeFiles::File* FakeFiles::Lookup(const std::string& name) const {
  const auto it = files_.find(Key(name));
  return it == files_.end() ? nullptr : &it->second;
}

bool FakeFiles::OpenByUs(const std::string& key) const {
  return std::any_of(handles_.begin(), handles_.end(), [&](const auto& h) { return h.second.key == key; });
}

long FakeFiles::TakeFault(FileOp op, const std::string& name, std::size_t* partial) {
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (!it->key.empty() && it->key != Key(name)) continue;
    if (it->op == op || it->op == FileOp::Any) {
      const long code = it->code;
      if (partial != nullptr) *partial = it->partial;
      if (--it->count <= 0) faults_.erase(it);
      return code;
    }
  }
  return kErrorSuccess;
}

long FakeFiles::Record(FileOp op, std::string name, long result, std::size_t size, FileOpen mode, std::string to) {
  calls_.push_back({op, std::move(name), std::move(to), mode, size, result});
  return result;
}

std::string FakeFiles::NameOf(HFile file) const {
  const auto it = handles_.find(file);
  return it == handles_.end() ? std::string() : files_.at(it->second.key).name;
}

// ---------------------------------------------------------------- IFileApi

constexpr long kErrorNotReady = 21;
constexpr long kErrorNotLocked = 158;

long FakeFiles::Open(const std::string& name, FileOpen mode, HFile* file) {
  *file = kInvalidFile;
  if (Dark()) return Record(FileOp::Open, name, kErrorNotReady, 0, mode);
  return Record(FileOp::Open, name, DoOpen(name, mode, file), 0, mode);
}

long FakeFiles::DoOpen(const std::string& name, FileOpen mode, HFile* file) {
  if (const long fault = TakeFault(FileOp::Open, name)) return fault;
  if (name.empty()) return kErrorPathNotFound;
  const std::string key = Key(name);
  File* existing = Lookup(name);
  if (existing && mode == FileOpen::Create) return kErrorFileExists;  // a directory too
  if (existing && existing->directory) return kErrorAccessDenied;
  if (!existing && mode != FileOpen::Rewrite && mode != FileOpen::Create && mode != FileOpen::Shared)
    return kErrorFileNotFound;
  // Windows checks the access rights before the sharing.
  if ((readOnly_ || (existing && existing->readOnly)) && Writes(mode)) return kErrorAccessDenied;
  if (existing && existing->locked) return kErrorSharingViolation;
  if (existing && existing->heldForReading && Writes(mode)) return kErrorSharingViolation;
  // Readers share reading and writing, writers only reading, shared
  // openers both: a writer is refused beside any other writer unless both
  // share writing; a reader next to a writer is not.
  if (Writes(mode)) {
    for (const auto& [handle, open] : handles_) {
      if (open.key == key && Writes(open.mode) && !(mode == FileOpen::Shared && open.mode == FileOpen::Shared))
        return kErrorSharingViolation;
    }
  }
  if (!existing) {
    existing = &files_[key];
    existing->name = name;
  }
  if (mode == FileOpen::Rewrite) existing->data.clear();
  const HFile handle = nextHandle_;
  nextHandle_ += 4;
  handles_[handle] = Handle{key, mode, mode == FileOpen::Append ? existing->data.size() : 0};
  *file = handle;
  return kErrorSuccess;
}

long FakeFiles::Write(HFile file, const void* data, std::size_t size) {
  const std::string name = NameOf(file);
  if (Dark()) return Record(FileOp::Write, name, kErrorNotReady, size);
  return Record(FileOp::Write, name, DoWrite(file, data, size), size);
}

long FakeFiles::DoWrite(HFile file, const void* data, std::size_t size) {
  std::size_t partial = 0;
  const long fault = TakeFault(FileOp::Write, NameOf(file), &partial);
  if (fault != kErrorSuccess && (partial == 0 || partial >= size)) return fault;
  if (fault != kErrorSuccess) size = partial;  // the first bytes land, then it fails
  const auto it = handles_.find(file);
  if (it == handles_.end()) return kErrorInvalidHandle;
  Handle& handle = it->second;
  if (!Writes(handle.mode)) return kErrorAccessDenied;
  if (size == 0) return kErrorSuccess;
  if (RangeLockedByOther(handle.key, file, handle.position, size)) return kErrorLockViolation;
  std::string& contents = files_.at(handle.key).data;
  const std::size_t end = handle.position + size;
  const std::size_t growth = end > contents.size() ? end - contents.size() : 0;
  if (capacity_ && UsedBytes() + growth > *capacity_) return kErrorDiskFull;
  if (end > contents.size()) contents.resize(end, '\0');
  std::memcpy(contents.data() + handle.position, data, size);
  handle.position = end;
  return fault;
}

long FakeFiles::Read(HFile file, void* data, std::size_t size, std::size_t* got) {
  *got = 0;
  const std::string name = NameOf(file);
  if (Dark()) return Record(FileOp::Read, name, kErrorNotReady, size);
  return Record(FileOp::Read, name, DoRead(file, data, size, got), size);
}

long FakeFiles::DoRead(HFile file, void* data, std::size_t size, std::size_t* got) {
  if (const long fault = TakeFault(FileOp::Read, NameOf(file))) return fault;
  const auto it = handles_.find(file);
  if (it == handles_.end()) return kErrorInvalidHandle;
  Handle& handle = it->second;
  if (handle.mode != FileOpen::Read && handle.mode != FileOpen::Shared) return kErrorAccessDenied;
  const std::string& contents = files_.at(handle.key).data;
  if (handle.position >= contents.size()) return kErrorSuccess;
  const std::size_t count = std::min(size, contents.size() - handle.position);
  if (RangeLockedByOther(handle.key, file, handle.position, count)) return kErrorLockViolation;
  std::memcpy(data, contents.data() + handle.position, count);
  handle.position += count;
  *got = count;
  return kErrorSuccess;
}

long FakeFiles::Flush(HFile file) {
  const std::string name = NameOf(file);
  if (Dark()) return Record(FileOp::Flush, name, kErrorNotReady);
  long rc = TakeFault(FileOp::Flush, name);
  if (rc == kErrorSuccess) {
    const auto it = handles_.find(file);
    if (it == handles_.end()) {
      rc = kErrorInvalidHandle;
    } else if (!Writes(it->second.mode)) {
      rc = kErrorAccessDenied;  // FlushFileBuffers wants write access
    } else {
      File& target = files_.at(it->second.key);
      target.durable = target.data;
    }
  }
  return Record(FileOp::Flush, name, rc);
}

// A close that reports a failure still lets go of the handle, as CloseHandle does.
long FakeFiles::Close(HFile file) {
  const std::string name = NameOf(file);
  if (Dark()) return Record(FileOp::Close, name, kErrorInvalidHandle);
  const long fault = TakeFault(FileOp::Close, name);
  if (const auto it = handles_.find(file); it != handles_.end())
    std::erase_if(rangeLocks_[it->second.key], [&](const RangeLock& lock) { return lock.owner == file; });
  const bool known = handles_.erase(file) > 0;
  return Record(FileOp::Close, name, fault ? fault : known ? kErrorSuccess : kErrorInvalidHandle);
}

bool FakeFiles::Exists(const std::string& name) {
  if (Dark()) {
    Record(FileOp::Exists, name, kErrorNotReady);
    return false;
  }
  bool exists = false;
  if (TakeFault(FileOp::Exists, name) == kErrorSuccess) exists = Lookup(name) != nullptr;
  Record(FileOp::Exists, name, exists ? kErrorSuccess : kErrorFileNotFound);
  return exists;
}

long FakeFiles::Delete(const std::string& name) {
  if (Dark()) return Record(FileOp::Delete, name, kErrorNotReady);
  return Record(FileOp::Delete, name, DoDelete(name));
}

long FakeFiles::DoDelete(const std::string& name) {
  if (const long fault = TakeFault(FileOp::Delete, name)) return fault;
  if (name.empty()) return kErrorPathNotFound;
  const File* file = Lookup(name);
  if (file == nullptr) return kErrorFileNotFound;
  if (file->directory || readOnly_ || file->readOnly) return kErrorAccessDenied;
  const std::string key = Key(name);
  if (file->locked || OpenByUs(key)) return kErrorSharingViolation;
  files_.erase(key);
  return kErrorSuccess;
}

long FakeFiles::Rename(const std::string& from, const std::string& to) {
  if (Dark()) return Record(FileOp::Rename, from, kErrorNotReady, 0, FileOpen::Read, to);
  return Record(FileOp::Rename, from, DoRename(from, to), 0, FileOpen::Read, to);
}

long FakeFiles::DoRename(const std::string& from, const std::string& to) {
  if (const long fault = TakeFault(FileOp::Rename, from)) return fault;
  if (from.empty() || to.empty()) return kErrorPathNotFound;
  const std::string fromKey = Key(from);
  const std::string toKey = Key(to);
  const auto source = files_.find(fromKey);
  if (source == files_.end()) return kErrorFileNotFound;
  if (readOnly_) return kErrorAccessDenied;
  if (source->second.locked || OpenByUs(fromKey)) return kErrorSharingViolation;
  if (toKey == fromKey) {  // only the letter case changes
    source->second.name = to;
    return kErrorSuccess;
  }
  if (const auto target = files_.find(toKey); target != files_.end()) {
    // An open or directory target cannot be replaced: 5, not 32.
    if (target->second.directory || (target->second.readOnly && !RenameOverReadOnly) || target->second.locked ||
        OpenByUs(toKey))
      return kErrorAccessDenied;
    files_.erase(target);
  }
  File moved = std::move(source->second);
  files_.erase(fromKey);
  moved.name = to;
  files_[toKey] = std::move(moved);
  return kErrorSuccess;
}

void FakeFiles::SameFolder(const std::string& alias, const std::string& folder) {
  aliases_.push_back({FileKey(alias) + "\\", FileKey(folder) + "\\"});
}

std::string FakeFiles::Key(const std::string& name) const {
  std::string key = FileKey(name);
  for (const auto& [alias, folder] : aliases_)
    if (key.compare(0, alias.size(), alias) == 0) return folder + key.substr(alias.size());
  return key;
}

bool FakeFiles::RangeLockedByOther(const std::string& key, HFile file, std::uint64_t offset,
                                   std::uint64_t length) const {
  const auto it = rangeLocks_.find(key);
  if (it == rangeLocks_.end()) return false;
  return std::any_of(it->second.begin(), it->second.end(), [&](const RangeLock& lock) {
    return lock.owner != file && offset < lock.offset + lock.length && lock.offset < offset + length;
  });
}

long FakeFiles::LockRange(HFile file, std::uint64_t offset, std::uint64_t length) {
  if (Dark()) return kErrorNotReady;
  const auto it = handles_.find(file);
  if (it == handles_.end()) return kErrorInvalidHandle;
  if (length == 0) return kErrorInvalidParameter;
  std::vector<RangeLock>& locks = rangeLocks_[it->second.key];
  // LockFile refuses an overlap with any lock, the caller's own too.
  for (const RangeLock& lock : locks)
    if (offset < lock.offset + lock.length && lock.offset < offset + length) return kErrorLockViolation;
  locks.push_back({file, offset, length});
  return kErrorSuccess;
}

long FakeFiles::UnlockRange(HFile file, std::uint64_t offset, std::uint64_t length) {
  if (Dark()) return kErrorNotReady;
  const auto it = handles_.find(file);
  if (it == handles_.end()) return kErrorInvalidHandle;
  std::vector<RangeLock>& locks = rangeLocks_[it->second.key];
  for (auto lock = locks.begin(); lock != locks.end(); ++lock) {
    if (lock->owner == file && lock->offset == offset && lock->length == length) {
      locks.erase(lock);
      return kErrorSuccess;
    }
  }
  return kErrorNotLocked;
}

long FakeFiles::Truncate(HFile file, std::uint64_t size) {
  if (Dark()) return kErrorNotReady;
  const auto it = handles_.find(file);
  if (it == handles_.end()) return kErrorInvalidHandle;
  Handle& handle = it->second;
  if (!Writes(handle.mode)) return kErrorAccessDenied;
  std::string& contents = files_.at(handle.key).data;
  if (size < contents.size()) contents.resize(static_cast<std::size_t>(size));
  handle.position = static_cast<std::size_t>(size);
  return kErrorSuccess;
}

}  // namespace winapi::fakes
