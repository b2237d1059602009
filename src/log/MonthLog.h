// The one reader of the month logs: a reading takes months, opens each log
// once, in blocks, and hands its sessions, with what each adds to the month
// totals, and the lines it passed over to a sink as it goes. The rule for a
// session across the turn of the month lives here alone: the reader looks at
// the neighbouring log itself (or at the next month of the same reading) and
// hands such a session on whole, with both stamps, so no caller or sink
// opens another log. Nothing here knows about windows.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "log/ConnectionNames.h"
#include "log/LogFormat.h"
#include "log/Stamps.h"
#include "vcl/SysUtils.h"

// One minute as the totals count it (not quite 1/1440 of a day).
constexpr double kDaysPerMinute = 0.00069444;

// The double itself: the x87 of the 32-bit build may keep a result in 80
// bits wherever the compiler likes, and the totals, the history and the
// month list must sum the same doubles to the bit. (With SSE2 a double is
// one already, and this costs a store.)
[[gnu::always_inline]] inline double Stored(double value) {
  volatile double stored = value;
  return stored;
}
// The figures go to memory here and are read back from there: on the x87,
// as doubles, whatever the registers held.
template <typename... T>
[[gnu::always_inline]] inline void InMemory(T&... figures) {
  (..., [&figures] { asm volatile("" : "+m"(figures)); }());
}
// A pair's length in days from its two stamps as stored (stamps of the
// same era: the difference of the doubles is exact).
[[gnu::always_inline]] inline double PairDays(TDateTime start, TDateTime end) { return Stored(end) - Stored(start); }

// A stamp as written: up to 19 characters, with its own length (a NUL byte in
// a line is a character like any other), and a NUL after them for display.
struct TStamp {
  std::array<char, kStampSize + 1> text{};
  std::size_t size = 0;
  const char* data() const { return text.data(); }
  std::string_view view() const { return {text.data(), size}; }
};

struct TLogSession {
  TMonth Month{};        // the log it is handed on for
  TStamp StartStamp{};   // as written; empty for a session counted from the 1st
  TStamp EndStamp{};     // empty when there is no disconnect line
  TDateTime Start = 0;   // valid when HasStart
  TDateTime End = 0;     // valid when HasEnd
  bool HasStart = false;
  bool HasEnd = false;
  // The stamp was read by its digits in the shape TimeStamp writes with the
  // separators in force when the reading began: TimeStamp(Start) (End) gives
  // its text back. Told in Lenient readings for sinks of the stamps' text.
  bool StartWritten = false;
  bool EndWritten = false;
  // The pair counts in the totals: a connect line and the disconnect line
  // after it, or a leading disconnect line of a session that crossed from
  // last month (FromMonthStart).
  bool Counts = false;
  bool FromMonthStart = false;
  // The last connect line of a month whose disconnect line begins the next
  // month's log: it counts up to midnight of the turn (End), EndLine 0.
  bool ToMonthEnd = false;
  // A session across the turn of the month whole: for FromMonthStart the
  // connect line's stamp ending last month's log (or, where it does not
  // read, midnight on the 1st), for ToMonthEnd the disconnect line's
  // beginning next month's log. Set for sinks that take the stamps' text.
  TStamp AcrossStamp{};
  TDateTime Across = 0;
  // FromMonthStart: its first part was handed on as ToMonthEnd earlier in
  // the same reading.
  bool SecondPart = false;
  double Minutes = 0;  // what it adds to the totals, never below 0
  int StartLine = 0;   // 1-based line numbers, 0 where there is none
  int EndLine = 0;
  // The connections that carried it: its connect line's names, then its
  // disconnect line's (ConnectionNames.h); none for the lines of older
  // versions. Set for sinks that take the stamps' text.
  TNames Names;

  // The session as its two lines have it, across the turn too.
  const TStamp& FirstStamp() const { return FromMonthStart ? AcrossStamp : StartStamp; }
  const TStamp& LastStamp() const { return ToMonthEnd ? AcrossStamp : EndStamp; }
  TDateTime WholeStart() const { return FromMonthStart ? Across : Start; }
  TDateTime WholeEnd() const { return ToMonthEnd ? Across : End; }
};

// What a pair adds to the totals, from its stamps as stored, never below 0
// (the clock set back), as the reader hands it on and SessionTimes gives it
// back: the stamps and the minutes through memory, the cheapest form.
[[gnu::always_inline]] inline void CountMinutes(TLogSession& s) {
  InMemory(s.Start, s.End);
  s.Minutes = std::max(0.0, (s.End - s.Start) / kDaysPerMinute);
  InMemory(s.Minutes);
}

struct TPassedLine {
  int Number;
  std::string Text;
};

// How a pair that counts is taken when one of its stamps does not read.
enum class TReadMode {
  // As the totals read: it raises EConvertError.
  Totals,
  // As the history reads: the pair is passed over instead.
  Lenient,
};

// What a reading hands on, in the log's order. A sink keeps what its feature
// needs; the reader itself keeps nothing of what it passed.
class TSessionSink {
 public:
  // A pair that counts (Counts, HasStart and HasEnd set, Minutes what it adds).
  virtual void Counted(const TLogSession& session) = 0;
  // A connect line that no disconnect line closes.
  virtual void Unclosed(const TLogSession& session);
  // A line that is not empty and takes no part in a session. A pair passed
  // over in Lenient mode hands on its connect line after the lines between.
  virtual void PassedOver(int number, std::string_view text);
  // The end of a month's log: whether its last connect or disconnect line is
  // a connect line. Its last session may come after it, once the next
  // month of the same reading tells how it ends.
  virtual void End(TMonth month, bool endsWithUnclosedConnect);
  // Whether a pair that counts needs its stamps' text where both are
  // written (StartWritten and EndWritten): false, StartStamp and EndStamp
  // are empty then, and the text is TimeStamp's. Asked once, as a reading begins.
  virtual bool TakesWrittenText() const;

 protected:
  ~TSessionSink() = default;
};

// A reading of month logs into a sink, oldest first, in memory that does
// not grow with the logs. A month's last connect line is closed by the next
// month's first disconnect line when that is stamped in the next month: read
// in the same reading, the next log tells it as it is read; otherwise the
// reader looks at the next log's first lines. A leading disconnect line
// counts from 00:00:00 on the 1st only when the previous month's log ends
// with a connect line (the month before in the same reading, or the
// previous log looked at) and its stamp lies in the month.
class TLogReading {
 public:
  TLogReading(TReadMode mode, TSessionSink& sink);
  ~TLogReading();
  TLogReading(const TLogReading&) = delete;
  TLogReading& operator=(const TLogReading&) = delete;
  // Reads month `month`'s log. Raises EInOutError when it cannot be read (a
  // missing one too); the reading may go on with a later month.
  void Read(TMonth month);
  // Hands on what the last log read still holds.
  void Finish();

 private:
  class TImpl;
  TImpl* impl_;
};

// One month's log read alone.
void ReadSessions(TMonth month, TReadMode mode, TSessionSink& sink);

// The month total in minutes as the totals show it: summed pair by pair in
// the log's order, with nothing kept. Raises as ReadSessions in Totals mode.
double MonthTotalMinutes(TMonth month);

// What the history's list of months shows of one, read leniently with
// nothing kept: its sessions (counted or not), their minutes summed as the
// totals sum them, and the longest (in days; below 0 when none counts).
struct TMonthSummary {
  int Sessions = 0;
  double Minutes = 0;
  double Longest = -1;
  // A pair that counts, its minutes summed as the totals sum them.
  void AddCounted(const TLogSession& s) {
    ++Sessions;
    Minutes = Stored(Minutes + s.Minutes);
    Longest = std::max(Longest, PairDays(s.Start, s.End));
  }
};
TMonthSummary SummarizeMonth(TMonth month);
// What the history shows of a month, read leniently, in little memory: a
// session keeps its two times and a few flags (the text of a stamp only
// where it is not written as TimeStamp writes it), so a log of millions of
// lines reads in tens of megabytes; the minutes online per day.
class TMonthLog {
 public:
  // Raises EInOutError when a file cannot be read.
  static TMonthLog Read(TMonth month);
  // The logs of `months` (oldest first) from one reading, each opened once;
  // null for a missing log. Raises EInOutError as Read.
  static std::vector<std::shared_ptr<const TMonthLog>> ReadMonths(const std::vector<TMonth>& months);
  // The history's list of months and the sessions of one of them from one
  // reading of the logs of `months`, each opened once: each month's
  // summary, or why its log could not be read, and month `keep`'s log
  // (null when it is not among them or could not be read).
  // With `connection`, the summaries count only its sessions; Connections
  // holds every name the logs read name, in the order first met.
  struct TRows {
    std::map<TMonth, TMonthSummary> Summaries;
    std::map<TMonth, std::string> Errors;
    std::shared_ptr<const TMonthLog> Kept;
    TNames Connections;
  };
  // `also`, when given, is handed every session of the reading too.
  static TRows ReadRows(std::vector<TMonth> months, TMonth keep, TSessionSink* also = nullptr,
                        const std::string& connection = {});
  // One reading of the logs of `months` (read oldest first, each opened
  // once) into `sink`, keeping the sessions of those of `keep`. A log that
  // cannot be read is passed by with its error in `errors`; a kept log is
  // there only when it was read whole.
  using TKept = std::map<TMonth, std::shared_ptr<const TMonthLog>>;
  static TKept ReadAll(std::vector<TMonth> months, const std::vector<TMonth>& keep, TSessionSink& sink,
                       std::map<TMonth, std::string>& errors);

  TMonthSummary Summary() const;

  int SessionCount() const { return rows_.Size(); }
  // The session as the reader handed it on, but for its line numbers.
  TLogSession Session(int index) const;
  // The same without the stamps' text, which costs a formatting each: for
  // going through millions of sessions.
  TLogSession SessionTimes(int index) const;
  // The sum of the sessions' minutes, pair by pair as the totals sum them.
  double Minutes() const { return counted_.Minutes; }
  // Minutes online per day of the month (index 0 = the 1st); a session
  // across midnight counts on both days.
  const std::vector<double>& MinutesPerDay() const { return perDay_; }
  // The same for the sessions of one connection.
  std::vector<double> MinutesPerDay(const std::string& connection) const;
  // The connections that carried a session, as the reader handed them on.
  const TNames& NamesOf(int index) const;
  // The last connect or disconnect line is a connect line.
  bool EndsWithUnclosedConnect() const { return endsUnclosed_; }

 private:
  class TKeeper;
  struct TRow {
    TDateTime Start;
    TDateTime End;
  };
  // The sessions' times and flags, 17 bytes a session (not a padded 24), in
  // blocks of 256 sessions doubling up to 65,536 (1.1 MB): a big log's
  // blocks are the heap's large ones, given back whole when it goes.
  class TRows17 {
   public:
    int Size() const { return size_; }
    void Push(const TRow& row, std::uint8_t flags);
    const TRow& Row(int index) const;
    std::uint8_t Flags(int index) const;

   private:
    static constexpr int kFirst = 256, kLast = 65536;
    static int BlockSize(std::size_t block) { return block < 8 ? kFirst << block : kLast; }
    // The block of a session, and its place in it.
    std::pair<std::size_t, int> At(int index) const;
    void NewBlock();
    std::vector<std::unique_ptr<unsigned char[]>> blocks_;  // rows, then their flags
    int size_ = 0;
    int capacity_ = 0;
    // Where the next session's row and flags go, written once.
    unsigned char* nextRow_ = nullptr;
    unsigned char* nextFlags_ = nullptr;
  };
  TRows17 rows_;
  // Stamps not written as TimeStamp would write them, by session.
  std::map<int, std::pair<TStamp, TStamp>> texts_;
  // The other half of a session across the turn, by session: its stamp and time.
  std::map<int, std::pair<TStamp, TDateTime>> across_;
  // The sessions' names: each a set of nameSets_ (1-based, 0 for none),
  // kept from the first session that has any (old logs keep nothing).
  std::vector<TNames> nameSets_;
  std::vector<std::uint16_t> names_;
  TDateTime first_ = 0;  // the month's 1st
  std::vector<double> perDay_;
  TMonthSummary counted_;  // the pairs that count (their minutes, the longest)
  bool endsUnclosed_ = false;
};

enum class TSessionLineKind { None, Connect, Disconnect };

// What a line of a log is, as every reader of a log tells it: "Conectado"
// with a capital C stands in connect lines only.
TSessionLineKind SessionLineKind(std::string_view line);

// What the recovery asks of a log file, from one reading of it, without
// reading any stamp. A file that is not there reads as empty; any other
// failure to open or read it raises EInOutError, so a log that cannot be
// looked at now is never taken for a missing one.
struct TLogSummary {
  bool Exists = false;
  // The kinds of the first and the last connect or disconnect line.
  TSessionLineKind First = TSessionLineKind::None;
  TSessionLineKind Last = TSessionLineKind::None;
  std::string LastStamp;  // the last such line's first 19 characters
  std::string LastLine;   // and the line
  // A connect line whose first 19 characters are `connectStamp`.
  bool HoldsConnect = false;
  // A line that is exactly `line`.
  bool HoldsLine = false;
};
TLogSummary SummarizeLog(const std::string& fileName, const std::string& connectStamp = {},
                         const std::string& line = {});
// The kind and stamp of the log's first connect or disconnect line, read no
// further; None for a missing log. Raises EInOutError as SummarizeLog.
TSessionLineKind FirstSessionLine(const std::string& fileName, std::string& stamp, std::string* line = nullptr);
// Whether the log file ends with an unclosed connect line. False for a
// missing file.
inline bool LogEndsWithUnclosedConnect(const std::string& fileName) {
  return SummarizeLog(fileName).Last == TSessionLineKind::Connect;
}

