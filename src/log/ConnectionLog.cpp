#include "log/ConnectionLog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "log/MonthLog.h"
#include "winapi/WinApi.h"

namespace {
// A marker that cannot be read for this many polls is given up, so the lines
// behind it get their turn.
constexpr int kMarkerReadTries = 8;
// The exit's last reads of a marker still unread.
constexpr int kExitMarkerReads = 3;

// Closes the file on the way out, whatever happens.
struct TFileGuard {
  TTextFile& file;
  ~TFileGuard() {
    if (!file.IsOpen()) return;
    try {
      file.CloseFile();
    } catch (const EInOutError&) {
      // an error is already on its way out, or the data was read in full
    }
  }
};

// The last bytes of a file: enough to see its last line and its ending.
struct TFileEnd {
  std::string tail;
  bool whole = true;  // the tail is the whole file
  std::uint64_t size = 0;
};

// False for a file that is not there; any other failure raises, so a file
// that cannot be looked at now is never taken for a missing one.
bool ReadFileEnd(const std::string& fileName, TFileEnd& end) {
  // Enough for the longest line a session writes, its names and all.
  constexpr std::size_t kKeep = std::max<std::size_t>(512, kMaxSessionLineSize + 2);
  struct Handle {
    winapi::HFile h = 0;
    ~Handle() {
      if (h != 0) winapi::Files().Close(h);
    }
  } file;
  winapi::HFile h = 0;
  long rc = winapi::Files().Open(fileName, winapi::FileOpen::Read, &h);
  if (rc == winapi::kErrorFileNotFound || rc == winapi::kErrorPathNotFound) return false;
  if (rc != winapi::kErrorSuccess) throw EInOutError(rc, fileName);
  file.h = h;
  end = TFileEnd{};
  char chunk[4096];
  for (;;) {
    std::size_t got = 0;
    rc = winapi::Files().Read(h, chunk, sizeof chunk, &got);
    if (rc != winapi::kErrorSuccess) throw EInOutError(rc, fileName);
    if (got == 0) break;
    end.size += got;
    end.tail.append(chunk, got);
    if (end.tail.size() > 2 * kKeep) {
      end.tail.erase(0, end.tail.size() - kKeep);
      end.whole = false;
    }
  }
  file.h = 0;
  rc = winapi::Files().Close(h);
  if (rc != winapi::kErrorSuccess) throw EInOutError(rc, fileName);
  return true;
}

// What a file holds goes to the disk itself: a line found there may be one
// whose flush failed. A file that may not be written (set read-only) is
// left as it is: nothing of ours waits in it.
void FlushFile(TTextFile& file, const std::string& fileName) {
  TFileGuard guard{file};
  file.AssignFile(fileName);
  try {
    file.Append();
  } catch (const EInOutError& e) {
    if (e.ErrorCode == winapi::kErrorAccessDenied && winapi::Files().ReadOnly(fileName)) return;
    throw;
  }
  file.Flush();
  file.CloseFile();
}

// The file's last line, whole or broken off, without its line break.
std::string LastLine(const TFileEnd& end) {
  std::string text = end.tail;
  if (end.whole && StartsWithByteOrderMark(text)) text.erase(0, kByteOrderMark.size());
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
    text.resize(text.size() - 2);
  else if (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();  // a lone LF, or a CR whose LF was never written
  const std::size_t lf = text.rfind('\n');
  if (lf == std::string::npos && !end.whole) return std::string(1, '\0');  // longer than the tail: no line of ours
  return lf == std::string::npos ? text : text.substr(lf + 1);
}

// What goes before a new line so that it starts a line of its own.
std::string LineBreakFirst(const TFileEnd& end) {
  if (end.tail.empty() || end.tail.back() == '\n') return "";
  if (end.tail.back() == '\r') return "\n";
  return "\r\n";
}

// The whole of a small file; the system's error code when it cannot be read.
long ReadWholeFile(const std::string& fileName, std::string& text) {
  winapi::HFile file = 0;
  long rc = winapi::Files().Open(fileName, winapi::FileOpen::Read, &file);
  if (rc != winapi::kErrorSuccess) return rc;
  text.clear();
  char chunk[4096];
  for (;;) {
    std::size_t got = 0;
    rc = winapi::Files().Read(file, chunk, sizeof chunk, &got);
    if (rc != winapi::kErrorSuccess || got == 0) break;
    text.append(chunk, got);
  }
  const long closed = winapi::Files().Close(file);
  return rc != winapi::kErrorSuccess ? rc : closed;
}

// The log's lines as they stand in its text: where each begins, and its
// text up to its CR or LF.
struct TTextLine {
  std::size_t start;
  std::string_view text;
};

std::vector<TTextLine> CutLines(const std::string& text) {
  std::vector<TTextLine> lines;
  std::size_t at = StartsWithByteOrderMark(text) ? kByteOrderMark.size() : 0;
  while (at < text.size()) {
    const std::size_t lf = std::min(text.find('\n', at), text.size());
    const std::size_t end = std::min(text.find('\r', at), lf);
    lines.push_back({at, std::string_view(text).substr(at, end - at)});
    at = lf + 1;
  }
  return lines;
}

// The same connect line, whatever names either carries: its stamp and its
// text (a marker of an older version names none).
bool SameConnectLine(std::string_view line, std::string_view connectLine) {
  return connectLine.size() >= kConnectLineSize && line.substr(0, kConnectLineSize) == connectLine.substr(0, kConnectLineSize) &&
         SessionLineKind(line) == TSessionLineKind::Connect;
}

// A session line whose stamp reads later than `when`.
bool LaterThan(std::string_view line, TDateTime when) {
  TDateTime stamp = 0;
  return SessionLineKind(line) != TSessionLineKind::None && TryReadStamp(line.data(), line.size(), stamp) && stamp > when;
}

// The log with `line` on a line of its own where `at` begins, every other
// byte kept; replaced in one step, so a power cut leaves the old log or the
// new one whole.
void InsertLine(const std::string& fileName, const std::string& text, std::size_t at, const std::string& line) {
  ReplaceFileText(fileName, text.substr(0, at) + line + "\r\n" + text.substr(at));
}

// A marker that tells no time to close its session at is deleted, and the
// user told of the session it leaves open in the log.
std::string DamagedMarkerText(const char* markerName, const std::string& connectStamp) {
  return std::string("O arquivo ") + markerName +
         " estava danificado e foi apagado; a sess\xE3o conectada em " + connectStamp +
         " ficou sem hor\xE1rio de desconex\xE3o no registro";
}

TMonth MonthOfKey(const std::string& key) {
  TMonth month;
  ReadMonthKey(key, month);
  return month;
}
}  // namespace

void AppendLineOnce(TTextFile& file, const std::string& fileName, const std::string& line, bool anywhere) {
  TFileEnd end;
  bool exists = ReadFileEnd(fileName, end);
  // A log replaced by delete and move (Windows 9x) whose move failed, a
  // scanner holding the replacement: that holds the log whole, and goes
  // back in its place before anything is written there.
  const std::string replacement = ReplacementOf(fileName);
  if (!exists && winapi::Files().Exists(replacement)) {
    const long rc = winapi::Files().Rename(replacement, fileName);
    if (rc != winapi::kErrorSuccess) throw EInOutError(rc, fileName);
    exists = ReadFileEnd(fileName, end);
  }
  if (exists && LastLine(end) == line) {
    // Written before, and its flush or close failed (or its line break was
    // cut short): end it and make sure it is on the disk.
    const std::string ending = LineBreakFirst(end);
    if (ending.empty()) {
      FlushFile(file, fileName);
      return;
    }
    TFileGuard guard{file};
    file.AssignFile(fileName);
    file.Append();
    file.Write(ending);
    file.Flush();
    file.CloseFile();
    return;
  }
  if (exists && anywhere && SummarizeLog(fileName, {}, line).HoldsLine) {
    FlushFile(file, fileName);
    return;
  }
  TFileGuard guard{file};
  file.AssignFile(fileName);
  // A new file only where none was found: one that is there after all
  // raises, and the line waits for the next try.
  if (exists)
    file.Append();
  else
    file.Create();
  // One write: a fault leaves the line whole, or a fragment that is cut away
  // again where the system lets us, or else stands on a line of its own.
  try {
    file.WriteLn(LineBreakFirst(end) + line);
  } catch (const EInOutError&) {
    file.Truncate(end.size);
    throw;
  }
  file.Flush();
  file.CloseFile();
}

void TConnectionLog::FlushToDisk(const std::string& fileName) { FlushFile(logFile_, fileName); }

// Where the first line a marker carried goes, by the lines' order and kinds:
// after the last line its run wrote, before the lines of later sessions.
namespace {
std::size_t FirstCarriedPlace(const std::vector<TTextLine>& lines, const std::string& fileName, const std::string& line,
                              const std::string& ownConnect,
                              const std::vector<std::pair<std::string, std::string>>& laterLines) {
  const bool disconnect = SessionLineKind(line) == TSessionLineKind::Disconnect;
  std::size_t own = lines.size();
  for (std::size_t i = 0; i < lines.size() && own == lines.size(); ++i)
    if (!ownConnect.empty() && SameConnectLine(lines[i].text, ownConnect)) own = i;
  if (own < lines.size()) {
    // The marker's session went on file after the hold's give-up, ahead of
    // lines an older marker's run owed: those go before it; a close with no
    // unclosed connect line before it is its own session's.
    TSessionLineKind before = TSessionLineKind::None;
    for (std::size_t i = 0; i < own; ++i)
      if (SessionLineKind(lines[i].text) != TSessionLineKind::None) before = SessionLineKind(lines[i].text);
    if (!disconnect || before == TSessionLineKind::Connect) return own;
    for (std::size_t i = own + 1; i < lines.size(); ++i)
      if (SessionLineKind(lines[i].text) == TSessionLineKind::Connect) return i;
    return lines.size();
  }
  // This run's lines written while the marker was unread came after its run.
  for (const auto& later : laterLines)
    if (later.first == fileName)
      for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].text == later.second) return i;
  if (!disconnect) return lines.size();
  // A close: after its session's connect line, the log's last line, or else
  // the last unclosed connect line a later session's follows.
  TSessionLineKind next = TSessionLineKind::None;
  for (std::size_t i = lines.size(); i-- > 0;) {
    const TSessionLineKind kind = SessionLineKind(lines[i].text);
    if (kind == TSessionLineKind::None) continue;
    if (kind == TSessionLineKind::Connect && next != TSessionLineKind::Disconnect)
      return next == TSessionLineKind::None ? lines.size() : i + 1;
    next = kind;
  }
  return lines.size();
}
}  // namespace

void TConnectionLog::PutInPlace(const std::string& fileName, const std::string& line, const std::string& ownConnect) {
  const bool follows = !placedLine_.empty() && placedFile_ == fileName;
  const std::string after = follows ? placedLine_ : std::string();
  placedFile_ = fileName;
  placedLine_ = line;
  // Most often the log ends where the marker's run left it: no need to read
  // it whole. A line after the one carried before it is on file only right
  // after that one: a clock set back may have stamped an earlier line alike.
  const TLogSummary log = SummarizeLog(fileName, ownConnect.substr(0, kStampSize), follows ? std::string() : line);
  const bool endsAfter =
      follows && after.compare(0, kStampSize, log.LastStamp) == 0 && SessionLineKind(after) == log.Last;
  const bool plain = !follows && !log.HoldsConnect && laterLines_.empty() &&
                     (SessionLineKind(line) != TSessionLineKind::Disconnect || log.Last == TSessionLineKind::Connect);
  if (!log.Exists || endsAfter || (!follows && (log.HoldsLine || plain))) {
    // A missing log may come back from its replacement, which may hold it.
    AppendLineOnce(logFile_, fileName, line, !log.Exists || !follows);
    return;
  }
  std::string text;
  const long rc = ReadWholeFile(fileName, text);
  if (rc != winapi::kErrorSuccess) throw EInOutError(rc, fileName);
  const std::vector<TTextLine> lines = CutLines(text);
  std::size_t at = lines.size() + 1;
  // Right after the line carried before it.
  for (std::size_t i = 0; follows && i < lines.size(); ++i)
    if (lines[i].text == after) at = i + 1;
  if (at < lines.size() && lines[at].text == line) {
    FlushToDisk(fileName);
    return;
  }
  if (at > lines.size()) {
    bool held = false;
    for (const TTextLine& l : lines) held = held || l.text == line;
    if (held) {
      FlushToDisk(fileName);
      return;
    }
    at = FirstCarriedPlace(lines, fileName, line, ownConnect, laterLines_);
  }
  if (at < lines.size())
    InsertLine(fileName, text, lines[at].start, line);
  else
    AppendLineOnce(logFile_, fileName, line, false);
}

// ---------------------------------------------------------------- closing a marker's session

// A session's drop first seen after the turn of the month closed it in a
// later month's log (from the month after `from` to the one after `until`),
// before any connect line there.
bool TConnectionLog::ClosedInLaterMonth(TMonth from, TMonth until) {
  const TMonth last = NextMonth(until);
  TMonth month = from;
  for (int i = 0; i < 13 && month < last; ++i) {
    month = NextMonth(month);
    std::string stamp;
    if (FirstSessionLine(MonthLogName(month), stamp) == TSessionLineKind::Disconnect) {
      FlushToDisk(MonthLogName(month));
      return true;
    }
  }
  return false;
}

bool TConnectionLog::CloseBeforeLaterSession(const std::string& fileName, const std::string& connectLine,
                                             TDateTime beat, const std::string& closingLine) {
  std::string text;
  const long rc = ReadWholeFile(fileName, text);
  if (rc != winapi::kErrorSuccess) throw EInOutError(rc, fileName);
  const std::vector<TTextLine> lines = CutLines(text);
  std::size_t connect = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Without its stamp (a marker of one line): the last connect line at or
    // before the heartbeat.
    const bool ours = connectLine.empty()
                          ? SessionLineKind(lines[i].text) == TSessionLineKind::Connect && !LaterThan(lines[i].text, beat)
                          : SameConnectLine(lines[i].text, connectLine);
    if (ours) connect = i;
  }
  if (connect == lines.size()) return false;
  for (std::size_t i = connect + 1; i < lines.size(); ++i) {
    const TSessionLineKind kind = SessionLineKind(lines[i].text);
    if (kind == TSessionLineKind::None) continue;
    if (kind == TSessionLineKind::Disconnect) return false;
    InsertLine(fileName, text, lines[i].start, closingLine);
    return true;
  }
  return false;
}

// Closes the session a marker left open, at its last heartbeat. With the
// marker's second line the connect line is written too where it is missing.
// Only the marker's own session is closed: a close run again (its marker
// left behind by a crash or an exit) finds it closed, and leaves the lines
// after it alone.
void TConnectionLog::CloseMarkedSession(const TMarkerItem& close) {
  const TMarkerLine& start = close.Start;
  std::string beatStamp = close.Beat.Stamp;
  TDateTime beat = 0;
  const bool beatReads = TryReadStamp(beatStamp.data(), beatStamp.size(), beat);
  // A clock that ran ahead: a heartbeat more than a day later than now is
  // taken as now (an hour ahead is only the summer time going back).
  if (beatReads && beat > Now() + 1) {
    beat = Now();
    beatStamp = TimeStamp(beat);
  }
  // The close goes to its own stamp's month; a marker of one line whose
  // stamp does not read can only name it by its key.
  const TMonth month = beatReads ? MonthOf(beat) : MonthOfKey(start.Valid ? start.Key : close.Beat.Key);

  if (!start.Valid) {
    // A marker of one line tells nothing of the connect line: close the
    // session only when the log still ends with a connect line from before
    // the heartbeat, as a log that ends otherwise already holds the
    // disconnect (or never got the connect line), and a second one would
    // count twice.
    const std::string logName = MonthLogName(month);
    const TLogSummary log = SummarizeLog(logName);
    TDateTime connected = 0;
    const bool connectReads = TryReadStamp(log.LastStamp.data(), log.LastStamp.size(), connected);
    // Not ours to close: closed already, or a later session's connect line.
    // A heartbeat stamp that does not read, with no connect stamp to close
    // at, would stop every later count.
    const bool atItsEnd = log.Last == TSessionLineKind::Connect && !(beatReads && connectReads && connected > beat);
    if (!atItsEnd || (!beatReads && !connectReads) || ClosedInLaterMonth(month, month)) {
      // A later session's lines went on file while the marker could not be
      // read: the close goes before them, after the last connect line at or
      // before the heartbeat, where nothing closed that one.
      if (!atItsEnd && beatReads && log.Exists &&
          CloseBeforeLaterSession(logName, {}, beat, beatStamp + kDisconnectSuffix))
        return;
      if (log.Exists) FlushToDisk(logName);
      return;
    }
    AppendLineOnce(logFile_, logName, (beatReads ? beatStamp : log.LastStamp) + kDisconnectSuffix);
    return;
  }

  // A heartbeat earlier than its own connect line is a clock set back during
  // the session: the close still goes after the connect line, in its log,
  // and is stamped as that line, a session of no time. A heartbeat stamp
  // that does not read: the session closes at its connect line's time too.
  TDateTime connected = 0;
  const bool setBack = beatReads && TryReadStamp(start.Stamp.data(), start.Stamp.size(), connected) && beat < connected;
  const std::string closingLine = DisconnectLine(beatReads && !setBack ? beatStamp : start.Stamp, close.Names.Later);
  const std::string connectLine = ConnectLine(start.Stamp, close.Names.OnConnect);
  const TMonth startMonth = MonthOfKey(start.Key);
  const std::string startLog = MonthLogName(startMonth);
  const TMonth closeMonth = setBack ? startMonth : month;
  const TLogSummary log = SummarizeLog(startLog, start.Stamp);
  if (!log.HoldsConnect) {
    // The connect line was still owed: lines go out in order, so its
    // disconnect line is not on file either. Both looked for first all the
    // same, in case the log could not be found a moment ago.
    AppendLineOnce(logFile_, startLog, connectLine, true);
    AppendLineOnce(logFile_, MonthLogName(closeMonth), closingLine, true);
    return;
  }
  if (log.Last != TSessionLineKind::Connect || log.LastStamp != start.Stamp) {
    // A disconnect line after its connect line closed it. A later session's
    // connect line there instead went on file while the marker could not
    // be read: the close goes in its place, before it, whatever its stamp.
    if (startMonth < closeMonth && ClosedInLaterMonth(startMonth, closeMonth)) return;
    if (!CloseBeforeLaterSession(startLog, connectLine, beat, closingLine)) FlushToDisk(startLog);
    return;
  }
  if (ClosedInLaterMonth(startMonth, std::max(closeMonth, startMonth))) return;
  if (startMonth < closeMonth)
    CloseFirstInLog(MonthLogName(closeMonth), closingLine);
  else
    AppendLineOnce(logFile_, startLog, closingLine);
}

void TConnectionLog::CloseFirstInLog(const std::string& fileName, const std::string& closingLine) {
  // Anything the log holds came after the session whose close this is.
  std::string stamp;
  if (FirstSessionLine(fileName, stamp) == TSessionLineKind::None) {
    AppendLineOnce(logFile_, fileName, closingLine, true);
    return;
  }
  std::string text;
  const long rc = ReadWholeFile(fileName, text);
  if (rc != winapi::kErrorSuccess) throw EInOutError(rc, fileName);
  for (const TTextLine& l : CutLines(text))
    if (SessionLineKind(l.text) != TSessionLineKind::None) {
      InsertLine(fileName, text, l.start, closingLine);
      return;
    }
  AppendLineOnce(logFile_, fileName, closingLine, true);
}

// ---------------------------------------------------------------- what is owed

void TConnectionLog::Owe(const std::string& fileName, const std::string& line) {
  TOwed owed;
  owed.Item.FileName = fileName;
  owed.Item.Line = line;
  owed_.push_back(owed);
  WriteOwedLines();
}

void TConnectionLog::RequireFolder() const {
  if (!folderWait_.empty()) throw Exception(folderWait_);
}

void TConnectionLog::WriteOwedLines() {
  RequireFolder();
  if (MarkerUnread() && markerBlocks_) ReadLateMarkers();  // raises while one still cannot be read
  while (!owed_.empty()) {
    const TOwed& owed = owed_.front();
    const TMarkerItem& item = owed.Item;
    const bool close = item.Kind == TMarkerItem::TKind::Close;
    if (close)
      CloseMarkedSession(item);
    else if (owed.Restored)
      PutInPlace(item.FileName, item.Line, OwnConnectAfter(owed_.begin()));
    else
      AppendLineOnce(logFile_, item.FileName, item.Line, false);
    // A marker's carried lines follow one another, and its carried closes;
    // the next marker's start again from its run's last line on file.
    if (close && !owed.OwnClose && item.Start.Valid) {
      placedFile_ = MonthLogName(MonthOfKey(item.Start.Key));
      placedLine_ = DisconnectLine(item.Beat.Stamp, item.Names.Later);
    } else if (!owed.Restored) {
      placedLine_.clear();
    }
    // This run's lines that went on file while a marker was unread came
    // after that marker's run: its carried lines go before them.
    if (!close && !owed.Restored && MarkerUnread()) {
      bool known = false;
      for (const auto& l : laterLines_) known = known || l.first == item.FileName;
      if (!known) laterLines_.emplace_back(item.FileName, item.Line);
    }
    if (close || item.Line.find(kDisconnectSuffix) != std::string::npos) closeWrittenLate_ = true;
    owed_.erase(owed_.begin());
  }
  if (!MarkerUnread()) laterLines_.clear();
  // A delete that fails is tried again at the next chance; a marker not
  // read yet is another session's.
  if (markerDeleteOwed_ && !sessionOpen_ && !markerUnread_ &&
      (DeleteFile(kMarkerFileName) || !FileExists(kMarkerFileName)))
    markerDeleteOwed_ = false;
  if (spareOnDisk_ && !sessionOpen_ && !spareUnread_) DeleteSpare();
}

std::string TConnectionLog::OwnConnectAfter(std::vector<TOwed>::const_iterator at) const {
  for (; at != owed_.end(); ++at)
    if (at->OwnClose)
      return at->Item.Start.Valid ? ConnectLine(at->Item.Start.Stamp, at->Item.Names.OnConnect) : std::string();
  return {};
}

void TConnectionLog::ReadLateMarkers() {
  TStepErrors errors;
  bool read = false;
  if (markerUnread_ && errors.Run([this] { TakeMarker(kMarkerFileName); })) {
    markerUnread_ = false;
    read = true;
  }
  if (spareUnread_ && errors.Run([this] { TakeSpare(); })) {
    spareUnread_ = false;
    read = true;
  }
  if (!MarkerUnread()) markerBlocks_ = false;
  // The sessions of this run go into the marker before their lines go on file.
  if (read && !beatLine_.Text.empty()) WriteMarker();
  errors.Raise();
}

void TConnectionLog::TakeSpare() {
  try {
    TakeMarker(kSpareMarkerFileName);
  } catch (const EInOutError& e) {
    spareFault_ = e.ErrorCode;
    throw;
  }
}

void TConnectionLog::DeleteSpare() {
  if (DeleteFile(kSpareMarkerFileName) || !FileExists(kSpareMarkerFileName)) spareOnDisk_ = false;
}

// ---------------------------------------------------------------- the marker

void TConnectionLog::WriteMarker() {
  RequireFolder();
  // A marker not read yet is another session's: it stays until it is, and
  // this run's goes into the spare meanwhile. While both are unread the
  // heartbeat has nowhere to go: the polls fail for the markers while the
  // lines wait for them, and for the spare after that, so the user is told;
  // the poll that reads one of them writes this run's marker there.
  const char* const name = !markerUnread_ ? kMarkerFileName : !spareUnread_ ? kSpareMarkerFileName : nullptr;
  if (name == nullptr && markerBlocks_) return;
  if (name == nullptr)
    throw EInOutError(spareFault_ != 0 ? spareFault_ : winapi::kErrorSharingViolation, kSpareMarkerFileName);
  TMarker marker;
  marker.Beat = beatLine_;
  marker.Start = sessionStart_;
  marker.Names = sessionNames_;
  for (const TOwed& owed : owed_) marker.Items.push_back(owed.Item);
  if (name == kSpareMarkerFileName) spareOnDisk_ = true;
  ReplaceFileAtomically(name, marker.Lines());
  markerBehind_ = false;
  // What the spare held, the marker holds now.
  if (name == kMarkerFileName && spareOnDisk_ && !spareUnread_) DeleteSpare();
}

void TConnectionLog::WriteMarkerIfBehind() {
  if (sessionOpen_ && markerBehind_ && !beatLine_.Text.empty()) WriteMarker();
}

void TConnectionLog::TakeMarker(const char* name) {
  RequireFolder();
  const bool spare = name == kSpareMarkerFileName;
  const std::string replacement = ReplacementOf(name);
  std::string text;
  for (bool retried = false;;) {
    const long rc = ReadWholeFile(name, text);
    if (rc == winapi::kErrorSuccess) break;
    if (rc != winapi::kErrorFileNotFound && rc != winapi::kErrorPathNotFound) throw EInOutError(rc, name);
    // Windows 9x replaces the marker by delete and move: a crash between
    // the two leaves only its replacement, written and flushed in full.
    if (retried) return;
    const long renamed = winapi::Files().Rename(replacement, name);
    if (renamed == winapi::kErrorFileNotFound || renamed == winapi::kErrorPathNotFound) return;
    if (renamed != winapi::kErrorSuccess) throw EInOutError(renamed, name);
    retried = true;
  }
  // Beside a marker, a replacement is one a crash cut short: never to be
  // taken for the marker later.
  DeleteFile(replacement);
  TMarker marker;
  if (!TMarker::Parse(text, marker)) {
    DeleteFile(name);  // it names no log: nothing to close
    const TLogSummary log = SummarizeLog(MonthLogName(Now()));
    if (log.Last == TSessionLineKind::Connect) damaged_ = DamagedMarkerText(name, log.LastStamp);
    return;
  }
  // What the marker's session still owed comes first, then its own close.
  std::vector<TOwed> owed;
  for (const TMarkerItem& item : marker.Items) {
    TOwed o;
    o.Item = item;
    o.Restored = item.Kind == TMarkerItem::TKind::LogLine;
    owed.push_back(o);
  }
  TOwed close;
  close.OwnClose = true;
  close.Item.Kind = TMarkerItem::TKind::Close;
  close.Item.Beat = marker.Beat;
  close.Item.Start = marker.Start;
  close.Item.Names = marker.Names;
  owed.push_back(close);
  // The spare's sessions came after the marker's, whose lines read back go
  // first.
  auto at = owed_.begin();
  if (spare)
    while (at != owed_.end() && (at->Restored || at->Item.Kind == TMarkerItem::TKind::Close)) ++at;
  owed_.insert(at, owed.begin(), owed.end());
  // The marker stays until all of it is on file; a session that opens
  // before then carries it in its own marker.
  if (spare)
    spareOnDisk_ = true;
  else
    markerDeleteOwed_ = true;
}

// ---------------------------------------------------------------- start, poll, exit

void TConnectionLog::RestoreLogReplacements() {
  // Windows 9x replaces a log by delete and move: a power cut between the
  // two leaves only its replacement, written and flushed in full. Beside
  // its log, a replacement is one cut short.
  for (const std::string& replacement : winapi::Files().FindFiles(kMonthLogReplacementPattern)) {
    const std::string log = replacement.substr(0, replacement.size() - 4);
    if (!FileExists(log))
      winapi::Files().Rename(replacement, log);
    else
      DeleteFile(replacement);
  }
}

void TConnectionLog::RecoverOpenSession(TStepErrors& errors) {
  if (!folderWait_.empty()) {
    // Both markers are read, as late ones, once the folder is this run's;
    // this run's lines wait behind them.
    markerUnread_ = spareUnread_ = markerBlocks_ = true;
    markerTries_ = 0;
    recoveryWaits_ = true;
    errors.Run([this] { RequireFolder(); });
    return;
  }
  RestoreLogReplacements();
  // A marker that cannot be read now is read at a later poll, and the lines
  // wait behind it. The spare's session came after the marker's.
  if (!errors.Run([this] { TakeMarker(kMarkerFileName); })) markerUnread_ = true;
  if (!errors.Run([this] { TakeSpare(); })) spareUnread_ = true;
  if (MarkerUnread()) {
    markerBlocks_ = true;
    markerTries_ = 0;
    return;
  }
  // The month figures were read before the recovery, as always.
  const bool late = closeWrittenLate_;
  const bool written = errors.Run([this] { WriteOwedLines(); });
  closeWrittenLate_ = late;
  // A damaged marker is told of once no other fault hides it.
  if (written) errors.Run([this] { RaiseDamagedMarker(); });
}

void TConnectionLog::FolderTaken() {
  folderWait_.clear();
  if (recoveryWaits_) RestoreLogReplacements();
  recoveryWaits_ = false;
}

void TConnectionLog::RaiseDamagedMarker() {
  if (damaged_.empty()) return;
  const std::string text = damaged_;
  damaged_.clear();
  throw Exception(text);
}

void TConnectionLog::CatchUp(TStepErrors& errors) {
  // After a few polls the lines behind an unread marker get their turn; it
  // is still read at every poll, and its fault was shown at start.
  // The polls that waited for the folder are no tries.
  if (!folderWait_.empty()) markerTries_ = 0;
  if (MarkerUnread() && markerBlocks_ && ++markerTries_ > kMarkerReadTries) markerBlocks_ = false;
  if (MarkerUnread() && !markerBlocks_) {
    try {
      ReadLateMarkers();
    } catch (const EInOutError&) {
    }
  }
  // An open session the last heartbeat could not write into the marker goes
  // there before its owed lines go on file.
  errors.Run([this] { WriteMarkerIfBehind(); });
  errors.Run([this] { WriteOwedLines(); });
  errors.Run([this] { RaiseDamagedMarker(); });
}

TConnectionLog::TChange TConnectionLog::UpdateSessionLog(TDateTime now, TStepErrors& errors) {
  const std::string logName = MonthLogName(now);
  if (connectionSeen_) {
    const bool opening = !sessionOpen_;
    if (opening) {
      sessionOpen_ = true;
      markerDeleteOwed_ = false;  // the marker stands for this session now
      sessionStart_ = TMarkerLine::At(now);
      sessionStartTime_ = now;
      sessionNames_ = TConnectionNames{};
    }
    // A connection that joined goes on the disconnect line; the marker
    // carries it from this heartbeat on.
    for (const std::string& name : pollNames_) sessionNames_.Add(name, opening);
    // The marker first: a crash right after it leaves the connect stamp on
    // disk, and what is owed from before.
    beatLine_ = TMarkerLine::At(now);
    beatTime_ = now;
    markerBehind_ = true;
    errors.Run([this] { WriteMarker(); });
    if (!opening) return TChange::None;
    errors.Run([&] { Owe(logName, ConnectLine(sessionStart_.Stamp, sessionNames_.OnConnect)); });
    return TChange::Opened;
  }
  if (!sessionOpen_) return TChange::None;
  CloseSession(now, errors);
  return TChange::Closed;
}

void TConnectionLog::CloseSession(TDateTime end, TStepErrors& errors) {
  // A clock set back by less than a jump, in a session shorter than that:
  // the pair is one of no time, never one that ends before it begins (a
  // spreadsheet would count it negative).
  end = std::max(end, sessionStartTime_);
  sessionOpen_ = false;
  closedOne_ = true;
  closedStart_ = sessionStartTime_;
  closedEnd_ = end;
  closedNames_ = sessionNames_;
  // The marker stands for an open session until its lines are on file.
  markerDeleteOwed_ = true;
  // Stamped with the instant that names the file, so the two agree.
  errors.Run([&] { Owe(MonthLogName(end), DisconnectLine(TimeStamp(end), sessionNames_.Later)); });
  // What is still owed goes into the marker, which no heartbeat rewrites now.
  if (!owed_.empty() && !beatLine_.Text.empty()) errors.Run([this] { WriteMarker(); });
}

bool TConnectionLog::EndsAtLastBeat(TDateTime now, std::uint32_t tick) {
  if (!sessionOpen_ || !lastPollKnown_) {
    drift_ = 0;
    return false;
  }
  // Unsigned: right across one wrap of the tick count. A gap of more than
  // 49.7 days reads as its remainder, and the wall clock then tells. Both in
  // whole milliseconds, so the drift's sum is the same on every build (x87 too).
  const long long passed = static_cast<std::uint32_t>(tick - lastPollTick_);
  const long long moved = std::llround((now - lastPollAt_) * 86400000.0);
  const long long limit = static_cast<long long>(kClockJumpSeconds * 1000);
  // Asleep or stalled: where the link is gone, it went unseen since the
  // last poll that saw it. A link that lived through it is one session.
  const bool gap = asleep_ || passed > static_cast<long long>(kLongGapSeconds * 1000) ||
                   moved > static_cast<long long>((kLongGapSeconds + kClockJumpSeconds) * 1000);
  if (gap && !connectionSeen_) {
    drift_ = 0;
    return true;
  }
  // The wall clock moved by more than the time that passed (set by hand,
  // summer time, a sync far out): the stamps across it measure nothing. A
  // sleep the system told of is no jump, where the tick count stood still
  // through it, and adds nothing to the drift.
  if (asleep_) return false;
  const long long step = moved - passed;
  // The pair's whole span against the time that passed, poll by poll: a
  // clock moved in steps each under the limit is a jump all the same. A
  // sync's seconds that come and go cancel out; a clock drifting a few
  // seconds a day splits a weeks-long pair once in a while, its pairs true.
  drift_ += step;
  if (step > limit || -step > limit || drift_ > limit || -drift_ > limit) {
    drift_ = 0;
    return true;
  }
  return false;
}

TConnectionLog::TPollResult TConnectionLog::Poll(const TListing& list, TStepErrors& errors) {
  // Every step runs whatever the disk does, so the link is watched and the
  // heartbeat goes on while a line cannot be written.
  CatchUp(errors);
  connectionSeen_ = false;
  pollNames_.clear();
  TPollResult result;
  // A listing that raises tells nothing about the link: the state stays.
  if (!errors.Run(list)) return result;
  // One instant for the poll's lines and what the window shows of them.
  const TDateTime now = Now();
  const std::uint32_t tick = TickCount();
  result.At = now;
  if (EndsAtLastBeat(now, tick)) {
    // The session ends at the last poll that saw it; a link still up opens
    // a new one now, so each pair in the log measures time that passed.
    CloseSession(beatTime_, errors);
    result.Change = TChange::Closed;
    if (connectionSeen_) {
      result.Change = UpdateSessionLog(result.At, errors);
      reopened_ = true;
    }
  } else {
    result.Change = UpdateSessionLog(result.At, errors);
  }
  // The status text says what the disconnect line says.
  if (result.Change == TChange::Closed) result.At = closedEnd_;
  asleep_ = false;
  lastPollKnown_ = true;
  // Both clocks read at one moment, however long the poll's file work took.
  lastPollAt_ = now;
  lastPollTick_ = tick;
  return result;
}

void TConnectionLog::MachineSleeps() { asleep_ = true; }

void TConnectionLog::ConnectionListed(std::string_view name) {
  connectionSeen_ = true;
  if (!name.empty() && std::find(pollNames_.begin(), pollNames_.end(), name) == pollNames_.end())
    pollNames_.emplace_back(name);
}

void TConnectionLog::Exit(TStepErrors& errors) {
  // Owed lines get a last try; what still fails, the marker brings to the
  // next start. So it is written once more where it does not hold all of
  // that, or the open session. A marker still unread is read again (a
  // scanner may hold it for a moment) and never written over.
  errors.Run([this] { WriteMarkerIfBehind(); });
  errors.Run([this] { WriteOwedLines(); });
  if (MarkerUnread()) {
    for (int i = 0; i < kExitMarkerReads && MarkerUnread(); ++i) errors.Run([this] { ReadLateMarkers(); });
    // Still unread: this run's lines go on file all the same, and the marker
    // stays as it is for the next start (what it carries is unknown); what
    // this run still owes goes into the spare.
    markerBlocks_ = false;
    errors.Run([this] { WriteOwedLines(); });
  }
  // Both still held: no marker can carry the open session to the next
  // start, so it closes now at its last heartbeat, as that start would.
  if (sessionOpen_ && markerUnread_ && spareUnread_ && !beatLine_.Text.empty()) {
    CloseSession(beatTime_, errors);
    errors.Run([this] { WriteOwedLines(); });
  }
  if (!beatLine_.Text.empty() && (!owed_.empty() || (sessionOpen_ && markerBehind_))) errors.Run([this] { WriteMarker(); });
}

// ---------------------------------------------------------------- queries

bool TConnectionLog::ClosedSinceAsked() {
  const bool closed = (sessionWasOpen_ && !sessionOpen_) || closeWrittenLate_ || reopened_;
  sessionWasOpen_ = sessionOpen_;
  closeWrittenLate_ = false;
  reopened_ = false;
  return closed;
}

bool TConnectionLog::RunningSession(TDateTime& start, TDateTime& lastPoll) const {
  if (!sessionOpen_) return false;
  start = sessionStartTime_;
  lastPoll = beatTime_;
  return true;
}

bool TConnectionLog::LastClosedSession(TDateTime& start, TDateTime& end) const {
  if (!closedOne_) return false;
  start = closedStart_;
  end = closedEnd_;
  return true;
}

bool TConnectionLog::Owes() const {
  return !owed_.empty() || markerDeleteOwed_ || MarkerUnread() || (spareOnDisk_ && !sessionOpen_);
}

bool TConnectionLog::RunningSessionMonth(TMonth& month) const {
  return sessionOpen_ && ReadMonthKey(sessionStart_.Key, month);
}
