// The one reader of a month log: it reads the file once, in blocks, and hands
// its sessions, with what each adds to the month totals, and the lines it
// passed over to a sink as it goes. The totals only add minutes; the history
// keeps what it shows; the recovery asks SummarizeLog. Nothing here knows
// about windows.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "log/MonthNames.h"
#include "vcl/SysUtils.h"

// One minute as the totals count it (not quite 1/1440 of a day).
constexpr double kDaysPerMinute = 0.00069444;

// A stamp as written: up to 19 characters, with its own length (a NUL byte in
// a line is a character like any other), and a NUL after them for display.
struct TStamp {
  std::array<char, 20> text{};
  std::size_t size = 0;
  const char* data() const { return text.data(); }
};

struct TLogSession {
  TStamp StartStamp{};   // as written; empty for a session counted from the 1st
  TStamp EndStamp{};     // empty when there is no disconnect line
  TDateTime Start = 0;   // valid when HasStart
  TDateTime End = 0;     // valid when HasEnd
  bool HasStart = false;
  bool HasEnd = false;
  // The pair counts in the totals: a connect line and the disconnect line
  // after it, or a leading disconnect line of a session that crossed from
  // last month (FromMonthStart).
  bool Counts = false;
  bool FromMonthStart = false;
  // The last connect line of a month whose disconnect line begins the next
  // month's log: it counts up to midnight of the turn (End), EndLine 0.
  bool ToMonthEnd = false;
  double Minutes = 0;  // what it adds to the totals, never below 0
  int StartLine = 0;   // 1-based line numbers, 0 where there is none
  int EndLine = 0;
};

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
  // The end of the log: whether its last connect or disconnect line is a
  // connect line.
  virtual void End(bool endsWithUnclosedConnect);

 protected:
  ~TSessionSink() = default;
};

// Reads month `month`'s log from the file `fileName` into `sink`, in memory
// that does not grow with the log. A leading disconnect line counts from
// 00:00:00 on the 1st only when the previous month's log ends with an
// unclosed connect line and its stamp lies in `month`. Raises EInOutError
// when a file cannot be read (a missing one too).
void ReadSessions(const std::string& fileName, TMonth month, TReadMode mode, TSessionSink& sink);

// The month total in minutes as the totals show it: summed pair by pair in
// the log's order, with nothing kept. Raises as ReadSessions in Totals mode.
double MonthTotalMinutes(const std::string& fileName, TMonth month);

// What the history's list of months shows of one, read leniently with
// nothing kept: its sessions (counted or not), their minutes summed as the
// totals sum them, and the longest (in days; below 0 when none counts).
struct TMonthSummary {
  int Sessions = 0;
  double Minutes = 0;
  double Longest = -1;
};
TMonthSummary SummarizeMonth(const std::string& fileName, TMonth month);

// What the history shows of a month, read leniently, in little memory: a
// session keeps its two times and a few flags (the text of a stamp only
// where it is not written as TimeStamp writes it), so a log of millions of
// lines reads in tens of megabytes; the minutes online per day.
class TMonthLog {
 public:
  // Raises EInOutError when a file cannot be read.
  static TMonthLog Read(const std::string& fileName, TMonth month);

  int SessionCount() const { return static_cast<int>(rows_.size()); }
  // The session as the reader handed it on, but for its line numbers.
  TLogSession Session(int index) const;
  // The same without the stamps' text, which costs a formatting each: for
  // going through millions of sessions.
  TLogSession SessionTimes(int index) const;
  // The sum of the sessions' minutes, pair by pair as the totals sum them.
  double Minutes() const { return minutes_; }
  // Minutes online per day of the month (index 0 = the 1st); a session
  // across midnight counts on both days.
  const std::vector<double>& MinutesPerDay() const { return perDay_; }
  // The last connect or disconnect line is a connect line.
  bool EndsWithUnclosedConnect() const { return endsUnclosed_; }

 private:
  class TKeeper;
  struct TRow {
    TDateTime Start;
    TDateTime End;
    std::uint8_t Flags;
  };
  std::deque<TRow> rows_;
  // Stamps not written as TimeStamp would write them, by session.
  std::map<int, std::pair<TStamp, TStamp>> texts_;
  std::vector<double> perDay_;
  double minutes_ = 0;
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
  // A connect line whose first 19 characters are `connectStamp`.
  bool HoldsConnect = false;
  // A line that is exactly `line`.
  bool HoldsLine = false;
};
TLogSummary SummarizeLog(const std::string& fileName, const std::string& connectStamp = {},
                         const std::string& line = {});
// The kind and stamp of the log's first connect or disconnect line, read no
// further; None for a missing log. Raises EInOutError as SummarizeLog.
TSessionLineKind FirstSessionLine(const std::string& fileName, std::string& stamp);
// Whether the log file ends with an unclosed connect line. False for a
// missing file.
inline bool LogEndsWithUnclosedConnect(const std::string& fileName) {
  return SummarizeLog(fileName).Last == TSessionLineKind::Connect;
}

// The text of a time stamp read on the fast path where it has the usual
// shape and the separators in force, else by StrToDateTime: same result,
// same error.
TDateTime ReadStamp(const char* text, std::size_t size);
bool TryReadStamp(const char* text, std::size_t size, TDateTime& result);
