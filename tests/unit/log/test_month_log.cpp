#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "log/Cycle.h"
#include "log/MonthLog.h"
#include "support/headless/Headless.h"
#include "support/fakes/InstalledFakes.h"

namespace {

const TMonth kJanuary{2004, 1};

class MonthLogTest : public ::testing::Test {
 protected:
  headless::THeadlessBackend backend{37991.0};
  winapi::fakes::InstalledFakes fakes;
};

std::string C(const char* stamp) { return std::string(stamp) + " - Conectado\r\n"; }
std::string D(const char* stamp) { return std::string(stamp) + " - Desconectado\r\n"; }

// The totals as they were computed before the reader, line by line, kept
// here to show that the reader changes no figure where they were right.
double TotalsBefore(const std::string& text, TMonth month) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    const std::size_t lf = text.find('\n', end);
    pos = lf == std::string::npos ? text.size() : lf + 1;
  }
  // Doubles at every step, as the totals are defined: the x87 of the 32-bit
  // build would otherwise carry extra bits from the division into the sum.
  volatile double minutes = 0;
  bool first = true, pending = false;
  TDateTime since = 0;
  for (const std::string& line : lines) {
    if (line.find("Desconectado") != std::string::npos && (pending || first)) {
      const TDateTime until = StrToDateTime(line.substr(0, 19));
      if (!pending) since = EncodeDate(month.Year, month.Month, 1);
      const volatile double pair = (until - since) / 0.00069444;
      minutes = minutes + pair;
      pending = false;
    } else if (line.find("Conectado") != std::string::npos) {
      since = StrToDateTime(line.substr(0, 19));
      pending = true;
    }
    first = false;
  }
  return minutes;
}

// A session as "<start line>-<end line>:<minutes>", "1st" for one counted
// from the 1st, "?" for a missing end; "x" after the minutes when it does
// not count.
// Everything the reader hands on, kept: the sessions with their line
// numbers and the passed lines in line order.
struct TCollected {
  std::vector<TLogSession> sessions;
  std::vector<TPassedLine> passed;
};
TCollected Collect(const std::string& fileName, TMonth month) {
  class TCollector final : public TSessionSink {
   public:
    void Counted(const TLogSession& s) override { got.sessions.push_back(s); }
    void Unclosed(const TLogSession& s) override { got.sessions.push_back(s); }
    void PassedOver(int number, std::string_view text) override {
      got.passed.push_back(TPassedLine{number, std::string(text)});
    }
    TCollected got;
  } collector;
  ReadSessions(month, TReadMode::Lenient, collector);
  std::stable_sort(collector.got.passed.begin(), collector.got.passed.end(),
                   [](const TPassedLine& a, const TPassedLine& b) { return a.Number < b.Number; });
  return collector.got;
}

std::string Describe(const TLogSession& s) {
  std::string out = s.FromMonthStart ? "1st" : std::to_string(s.StartLine);
  out += "-" + (s.EndLine != 0 ? std::to_string(s.EndLine) : std::string("?"));
  if (s.Counts) out += ":" + std::to_string(static_cast<long>(std::lround(s.Minutes)));
  return out;
}

TEST_F(MonthLogTest, EveryReadingGivesTheSameSessionsMinutesAndDays) {
  struct Case {
    const char* name;
    TMonth month;
    std::string previous;  // last month's log; "" for none
    std::string log;
    std::vector<std::string> sessions;
    std::map<int, long> perDay;  // day of the month -> minutes (rounded)
    std::vector<int> passedOver;
    bool endsUnclosed;
    bool sameAsBefore;  // the figures the totals showed before were right
  } cases[] = {
      {"ordinary month", kJanuary, "",
       C("05/01/2004 10:00:00") + D("05/01/2004 10:30:00") + C("06/01/2004 20:00:00") + D("06/01/2004 21:30:00"),
       {"1-2:30", "3-4:90"}, {{5, 30}, {6, 90}}, {}, false, true},
      {"empty log", kJanuary, "", "", {}, {}, {}, false, true},
      // On the x87 the second pair's minutes, or the stamps under them, kept
      // in 80 bits change the sum's last bit.
      {"short pairs: each pair's minutes a double before the sum", kJanuary, "",
       C("05/01/2004 03:18:22") + D("05/01/2004 03:20:04") + C("05/01/2004 03:22:00") + D("05/01/2004 03:23:00"),
       {"1-2:2", "3-4:1"}, {{5, 3}}, {}, false, true},
      {"a session that crossed from last month", kJanuary, C("31/12/2003 23:00:00"),
       D("01/01/2004 00:20:00") + C("05/01/2004 10:00:00") + D("05/01/2004 10:05:00"),
       {"1st-1:20", "2-3:5"}, {{1, 20}, {5, 5}}, {}, false, true},
      {"leading disconnect, last month's log closed", kJanuary,
       C("31/12/2003 22:00:00") + D("31/12/2003 23:00:00"),
       D("01/01/2004 00:20:00") + C("05/01/2004 10:00:00") + D("05/01/2004 10:05:00"), {"2-3:5"}, {{5, 5}}, {1},
       false, false},
      {"leading disconnect, no log last month (log deleted during a session)", kJanuary, "",
       D("16/01/2004 02:28:42"), {}, {}, {1}, false, false},
      {"leading disconnect of another month", kJanuary, C("31/12/2003 23:00:00"),
       D("15/01/2020 10:00:00") + C("05/01/2004 10:00:00") + D("05/01/2004 10:05:00"), {"2-3:5"}, {{5, 5}}, {1},
       false, false},
      {"connect after connect: the first is unclosed", kJanuary, "",
       C("05/01/2004 08:00:00") + C("05/01/2004 10:00:00") + D("05/01/2004 10:05:00"), {"1-?", "2-3:5"},
       {{5, 5}}, {}, false, true},
      {"fragments and other lines are passed over", kJanuary, "",
       C("05/01/2004 10:00:00") + "16/01/2004\r\n\r\nnota\r\n" + D("05/01/2004 10:30:00") +
           D("05/01/2004 11:00:00") + C("05/01/2004 12:00:00") + D("05/01/2004 12:05:00"),
       {"1-5:30", "7-8:5"}, {{5, 35}}, {2, 4, 6}, false, true},
      {"a line ended by LF only, a CR inside a line", kJanuary, "",
       "05/01/2004 10:00:00 - Conectado\n05/01/2004 10:30:00 - Desconectado\rlixo\r\n",
       {"1-2:30"}, {{5, 30}}, {}, false, true},
      {"a UTF-8 byte-order mark before the first line", kJanuary, "",
       "\xEF\xBB\xBF" + C("05/01/2004 10:00:00") + D("05/01/2004 10:30:00"), {"1-2:30"}, {{5, 30}}, {}, false,
       false},
      {"across midnight", kJanuary, "", C("05/01/2004 23:30:00") + D("06/01/2004 00:45:00"), {"1-2:75"},
       {{5, 30}, {6, 45}}, {}, false, true},
      {"across the month's end: open at the end of January", kJanuary, "",
       C("30/01/2004 10:00:00") + D("30/01/2004 11:00:00") + C("31/01/2004 23:00:00"), {"1-2:60", "3-?"},
       {{30, 60}}, {}, true, true},
      {"across the month's end: closed in February", TMonth{2004, 2}, C("31/01/2004 23:00:00"),
       D("01/02/2004 01:00:00"), {"1st-1:60"}, {{1, 60}}, {}, false, true},
      {"a closing stamp before the opening one adds nothing", kJanuary, "",
       C("05/01/2004 10:00:00") + D("05/01/2004 09:00:00") + C("05/01/2004 12:00:00") + D("05/01/2004 12:10:00"),
       {"1-2:0", "3-4:10"}, {{5, 10}}, {}, false, false},
      {"an unreadable stamp on a line that never counts", kJanuary, "",
       C("05/01/2004 1O:00:00") + C("05/01/2004 11:00:00") + D("05/01/2004 11:10:00") + C("31/02/2004 10:00:00"),
       {"1-?", "2-3:10", "4-?"}, {{5, 10}}, {}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fakes.files.SetFile(MonthLogName(c.month), c.log);
    if (c.previous.empty())
      fakes.files.RemoveFile(MonthLogName(PreviousMonth(c.month)));
    else
      fakes.files.SetFile(MonthLogName(PreviousMonth(c.month)), c.previous);

    // The history's reading keeps the sessions, in little memory; the
    // totals keep nothing.
    const TMonthLog log = TMonthLog::Read(c.month);
    const TCollected read = Collect(MonthLogName(c.month), c.month);
    const double total = MonthTotalMinutes(c.month);
    std::vector<std::string> sessions;
    double sum = 0;
    ASSERT_EQ(log.SessionCount(), static_cast<int>(read.sessions.size()));
    for (std::size_t i = 0; i < read.sessions.size(); ++i) {
      const TLogSession& s = read.sessions[i];
      sessions.push_back(Describe(s));
      sum += s.Minutes;
      // What the history keeps gives the session back as it was read.
      const TLogSession kept = log.Session(static_cast<int>(i));
      EXPECT_EQ(kept.Start, s.Start);
      EXPECT_EQ(kept.End, s.End);
      EXPECT_EQ(kept.Counts, s.Counts);
      EXPECT_EQ(kept.HasStart, s.HasStart);
      EXPECT_EQ(kept.FromMonthStart, s.FromMonthStart);
      EXPECT_EQ(kept.Minutes, s.Minutes);
      EXPECT_STREQ(kept.StartStamp.data(), s.StartStamp.data());
      EXPECT_STREQ(kept.EndStamp.data(), s.EndStamp.data());
    }
    EXPECT_EQ(sessions, c.sessions);
    EXPECT_DOUBLE_EQ(sum, log.Minutes());
    EXPECT_EQ(total, log.Minutes());  // the same pairs summed in the same order
    // The list of months' reading, which keeps nothing, says the same.
    const TMonthSummary summary = SummarizeMonth(c.month);
    EXPECT_EQ(summary.Sessions, log.SessionCount());
    EXPECT_EQ(summary.Minutes, log.Minutes());
    double longest = -1;
    for (const TLogSession& s : read.sessions)
      if (s.Counts) longest = std::max(longest, s.End - s.Start);
    EXPECT_EQ(summary.Longest, longest);
    std::map<int, long> perDay;
    const std::vector<double>& days = log.MinutesPerDay();
    EXPECT_EQ(days.size(), static_cast<std::size_t>(DaysIn(c.month)));
    for (std::size_t d = 0; d < days.size(); ++d)
      if (std::lround(days[d]) != 0) perDay[static_cast<int>(d) + 1] = std::lround(days[d]);
    EXPECT_EQ(perDay, c.perDay);
    std::vector<int> passed;
    for (const TPassedLine& p : read.passed) passed.push_back(p.Number);
    EXPECT_EQ(passed, c.passedOver);
    EXPECT_EQ(log.EndsWithUnclosedConnect(), c.endsUnclosed);
    EXPECT_EQ(LogEndsWithUnclosedConnect(MonthLogName(c.month)), c.endsUnclosed);
    if (c.sameAsBefore) {
      EXPECT_EQ(total, TotalsBefore(c.log, c.month));
    }
    EXPECT_EQ(fakes.files.OpenHandles(), 0u);
  }
}

// What a sink hears, and in what order: the history sorts its passed lines,
// a sink of its own (a later sum) sees them as the reader hands them on.
TEST_F(MonthLogTest, ASinkHearsTheLogInItsOrder) {
  class TRecorder final : public TSessionSink {
   public:
    void Counted(const TLogSession& s) override {
      heard.push_back("counted " + std::to_string(s.StartLine) + "-" + std::to_string(s.EndLine) + " " +
                      s.StartStamp.data() + " " + s.EndStamp.data());
    }
    void Unclosed(const TLogSession& s) override {
      heard.push_back("unclosed " + std::to_string(s.StartLine) + (s.HasStart ? " read" : " unread"));
    }
    void PassedOver(int number, std::string_view text) override {
      heard.push_back("passed " + std::to_string(number) + " " + std::string(text));
    }
    void End(TMonth, bool endsWithUnclosedConnect) override { heard.push_back(endsWithUnclosedConnect ? "end open" : "end"); }
    std::vector<std::string> heard;
  };
  fakes.files.SetFile(MonthLogName(kJanuary), D("05/01/2004 08:00:00") + "nota\r\n" + C("05/01/2004 10:00:00") +
                                                   D("05/01/2004 10:30:00") + C("05/01/2004 1O:00:00") + "lixo\r\n" +
                                                   D("05/01/2004 11:30:00") + C("05/01/2004 12:00:00"));
  TRecorder recorder;
  ReadSessions(kJanuary, TReadMode::Lenient, recorder);
  EXPECT_EQ(recorder.heard, (std::vector<std::string>{
                                "passed 1 05/01/2004 08:00:00 - Desconectado",  // no log last month
                                "passed 2 nota",
                                "counted 3-4 05/01/2004 10:00:00 05/01/2004 10:30:00",
                                "passed 6 lixo",
                                "passed 5 05/01/2004 1O:00:00 - Conectado",
                                "passed 7 05/01/2004 11:30:00 - Desconectado",
                                "unclosed 8 read",
                                "end open",
                            }));
  TRecorder totals;
  EXPECT_THROW(ReadSessions(kJanuary, TReadMode::Totals, totals), EConvertError);
  EXPECT_EQ(fakes.files.OpenHandles(), 0u);
}

TEST_F(MonthLogTest, AnUnreadableStampOfACountedPairRaisesAsTheConversionDoes) {
  for (const char* bad : {"05/01/2004 1O:00:00", "31/02/2004 10:00:00", "16/12/202616/12/202"}) {
    SCOPED_TRACE(bad);
    fakes.files.SetFile(MonthLogName(kJanuary), C(bad) + D("05/01/2004 10:30:00"));
    std::string expected;
    try {
      StrToDateTime(bad);
    } catch (const EConvertError& e) {
      expected = e.Message();
    }
    try {
      MonthTotalMinutes(kJanuary);
      ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
      // The file and the line at fault come first.
      EXPECT_EQ(e.Message(), MonthLogName(kJanuary) + ", linha 1: " + expected);
    }
    EXPECT_EQ(fakes.files.OpenHandles(), 0u);
    // The history's reading passes the pair over instead.
    const TMonthLog lenient = TMonthLog::Read(kJanuary);
    EXPECT_EQ(lenient.Minutes(), 0);
    const TCollected passed = Collect(MonthLogName(kJanuary), kJanuary);
    ASSERT_EQ(passed.passed.size(), 2u);
    EXPECT_EQ(passed.passed[0].Number, 1);
    EXPECT_EQ(passed.passed[0].Text, std::string(bad) + " - Conectado");
  }
}

// A stamp is digits at fixed places: whatever one-character separators
// were in force when it was written, it reads by its digits; any other text
// reads as the full conversion reads it (same result, same error).
TEST_F(MonthLogTest, AStampReadsByItsDigitsWhateverTheSeparators) {
  struct Case {
    const char* text;
    char date, time;  // in force now
    double byDigits;  // what it reads as; 0: as StrToDateTime reads it
  } cases[] = {
      {"05/01/2004 21:07:33", '/', ':', 37991 + 76053 / 86400.0},
      // Written under other separators, read under these, and back.
      {"05-01-2004 21.07.33", '/', ':', 37991 + 76053 / 86400.0},
      {"05/01/2004 21:07:33", '-', '.', 37991 + 76053 / 86400.0},
      {"05.01.2004 21h07h33", '/', ':', 37991 + 76053 / 86400.0},
      // Separators of the top half of the code page before nines.
      {"19\xFF" "09\xFF" "2004 19\xE9" "59\xE9" "59", '/', ':', 38249 + 71999 / 86400.0},
      {"29/02/2004 00:00:00", '/', ':', 38046},
      // Not a date, not the shape, or separators that are digits or unlike.
      {"29/02/2003 00:00:00", '/', ':', 0}, {"31/02/2004 10:00:00", '-', '.', 0},
      {"5/1/2004 21:07:33  ", '/', ':', 0}, {"05/01/04 21:07:33  ", '/', ':', 0},
      {"05/01/2004 24:00:00", '/', ':', 0}, {"05/01/2004 21:07:33 - C", '/', ':', 37991 + 76053 / 86400.0},
      {"", '/', ':', 0}, {"05/01/2004 21:07:3:", '/', ':', 0}, {"05/01/2004 21:0/:33", '/', ':', 0},
      {"05/01/20\xB0" "4 21:07:33", '/', ':', 0}, {"05/01/2004 2 :07:33", '/', ':', 0},
      {"05:01/2004 21:07:33", '/', ':', 0}, {"05/01/2004:21:07:33", '/', ':', 0},
      {"0500102004 21:07:33", '0', ':', 0}, {"0510102004 21:07:33", '0', ':', 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FormatSettings.DateSeparator = c.date;
    FormatSettings.TimeSeparator = c.time;
    const std::string text = c.text;
    std::string expectedError, error;
    TDateTime expected = -1, got = -1;
    if (c.byDigits != 0) {
      expected = c.byDigits;
    } else {
      try {
        expected = StrToDateTime(text.substr(0, 19));
      } catch (const EConvertError& e) {
        expectedError = e.Message();
      }
    }
    try {
      got = ReadStamp(text.data(), text.size());
    } catch (const EConvertError& e) {
      error = e.Message();
    }
    EXPECT_NEAR(got, expected, 1e-9);
    EXPECT_EQ(error, expectedError);
    TDateTime tried = -1;
    EXPECT_EQ(TryReadStamp(text.data(), text.size(), tried), expectedError.empty());
  }
}

// One reader keeps what it read last: a stamp that shares its first
// characters, or follows one that did not read, reads as a fresh reader
// reads it, to the bit.
TEST_F(MonthLogTest, AReaderOfManyStampsReadsEachAsAFreshOne) {
  // Nothing kept yet: NUL characters are no date kept.
  const std::string nul = std::string(11, '\0') + "10:00:00";
  const struct {
    std::string text;
    bool reads;
  } stamps[] = {
      {nul, false}, {"05/01/2004 10:00:00", true}, {"05/01/2004 23:59:59", true}, {"05/01/2004 24:00:00", false},
      {"05/01/2004 10:60:00", false}, {"05/01/2004 10:00:6x", false}, {"05/01/2004 10:00.00", false},
      {"05/01/2004 1O:00:00", false}, {"05/01/2004 10:00:00", true}, {"05-01-2004 10:00:00", true},
      {"05/01/2004 10:00:00", true}, {"31/01/2004 10:00:00", true}, {"32/01/2004 10:00:00", false},
      {"31/02/2004 10:00:00", false}, {"31/01/2004 11:00:00", true}, {"29/02/2004 00:00:00", true},
      {"29/02/2003 00:00:00", false}, {"29/02/2004 00:00:01", true}, {"05/01/2004\r10:00:00", false},
      {"05\r01\r2004 10:00:00", true}, {"05/01/2004 10:00:00", true}, {"05/01/2004 10-00-00", true},
      {"05/01/2004 10:00-00", false}, {"05/01/2004 10:0:000", false}, {"05/01/2004 10:00:0", true},
      {"05/02/2004 10:00:00", true}, {"05/01/2004 10:00:01", true}, {nul, false},
  };
  TStampReader reader;
  for (const auto& [text, reads] : stamps) {
    SCOPED_TRACE(text);
    TDateTime fresh = -1, kept = -1;
    EXPECT_EQ(TryReadStamp(text.data(), text.size(), fresh), reads);
    EXPECT_EQ(reader.TryRead(text.data(), text.size(), kept), reads);
    if (reads) {
      EXPECT_EQ(kept, fresh);
    }
  }
}

// A log written under "/" and ":" keeps its sessions after the settings
// change to "-" and ".": the totals, the history and the export count them.
// The reader takes a stamp's time of day as a product, not a division: every
// second of a day in each power of two of day numbers the calendar reaches
// (where the sum's rounding changes), and the days each side of the switch,
// reads as the full conversion reads it, to the bit.
TEST_F(MonthLogTest, EverySecondOfADayReadsAsTheConversionToTheBit) {
  std::vector<int> days = {512, 1023, 1024, 38000};
  for (int power = 1 << 10; power <= (1 << 21); power <<= 1) days.insert(days.end(), {power, 2 * power - 1});
  TStampReader reader;
  for (const int number : days) {
    if (number > 2958465) continue;  // after 9999
    const TDateTimeParts date = DecodeDateTime(number);
    SCOPED_TRACE(number);
    char stamp[20];
    std::snprintf(stamp, sizeof stamp, "%02d/%02d/%04d 00:00:00", date.Day, date.Month, date.Year);
    int wrong = 0;
    for (int second = 0; second < 86400; ++second) {
      const int h = second / 3600, m = second / 60 % 60, s = second % 60;
      const char time[] = {char('0' + h / 10), char('0' + h % 10), ':', char('0' + m / 10), char('0' + m % 10),
                           ':',              char('0' + s / 10), char('0' + s % 10)};
      std::memcpy(stamp + 11, time, sizeof time);
      TDateTime read = -1;
      // The doubles as stored: the x87 may hold either side in 80 bits.
      const bool ok = reader.TryRead(stamp, 19, read);
      const volatile double got = read, want = EncodeDateTime(date.Year, date.Month, date.Day, h, m, s, 0);
      if (!ok || got != want) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << stamp;
  }
}

TEST_F(MonthLogTest, ALogWrittenUnderOtherSeparatorsKeepsItsSessions) {
  fakes.files.SetFile(MonthLogName(kJanuary), C("05/01/2004 10:00:00") + D("05/01/2004 10:50:00") +
                                                   "05-01-2004 11.00.00 - Conectado\r\n" +
                                                   "05-01-2004 11.05.00 - Desconectado\r\n");
  FormatSettings.DateSeparator = '-';
  FormatSettings.TimeSeparator = '.';
  EXPECT_NEAR(MonthTotalMinutes(kJanuary), 55.0, 0.01);
  const TMonthLog log = TMonthLog::Read(kJanuary);
  ASSERT_EQ(log.SessionCount(), 2);
  EXPECT_NEAR(log.Minutes(), 55.0, 0.01);
  // The history shows each stamp as it was written.
  EXPECT_STREQ(log.Session(0).StartStamp.data(), "05/01/2004 10:00:00");
  EXPECT_STREQ(log.Session(1).EndStamp.data(), "05-01-2004 11.05.00");
  EXPECT_EQ(SummarizeMonth(kJanuary).Sessions, 2);
}

// The history's reading keeps the text only of a stamp not written as
// TimeStamp writes it; a pair with one such stamp shows both as written,
// and a sink handed the same reading hears every stamp's text.
TEST_F(MonthLogTest, TheHistorysReadingShowsEachStampAsWritten) {
  const char* const pairs[][2] = {
      {"05/01/2004 10:00:00", "05/01/2004 10:50:00"}, {"05-01-2004 11.00.00", "05/01/2004 11:05:00"},
      {"06/01/2004 10:00:00", "06.01.2004 10:05:00"}, {"07/01/2004 10:00:00", "07/01/2004 10:05:00"},
  };
  std::string log;
  for (const auto& pair : pairs) log += C(pair[0]) + D(pair[1]);
  fakes.files.SetFile(MonthLogName(kJanuary), log + C("08-01-2004 10:00:00"));
  class TStamps final : public TSessionSink {
   public:
    void Counted(const TLogSession& s) override { heard.push_back({s.StartStamp.data(), s.EndStamp.data()}); }
    std::vector<std::pair<std::string, std::string>> heard;
  } also;
  // The months' list and the cycles' each keep the month, with a sink beside or none.
  for (const bool cycles : {false, true}) {
    for (TSessionSink* sink : {static_cast<TSessionSink*>(nullptr), static_cast<TSessionSink*>(&also)}) {
      SCOPED_TRACE(std::string(cycles ? "cycles" : "months") + (sink != nullptr ? ", a sink beside" : ""));
      also.heard.clear();
      std::shared_ptr<const TMonthLog> log;
      if (cycles) {
        TMonthLog::TKept kept;
        SummarizeCycles({kJanuary}, 1, {kJanuary}, kept, sink);
        log = kept[kJanuary];
      } else {
        log = TMonthLog::ReadRows({kJanuary}, kJanuary, sink).Kept;
      }
      ASSERT_TRUE(log);
      ASSERT_EQ(log->SessionCount(), 5);
      for (std::size_t i = 0; i < std::size(pairs); ++i) {
        SCOPED_TRACE(pairs[i][0]);
        const TLogSession kept = log->Session(static_cast<int>(i));
        EXPECT_STREQ(kept.StartStamp.data(), pairs[i][0]);
        EXPECT_STREQ(kept.EndStamp.data(), pairs[i][1]);
        if (sink != nullptr && i < also.heard.size()) {
          EXPECT_EQ(also.heard[i], (std::pair<std::string, std::string>{pairs[i][0], pairs[i][1]}));
        }
      }
      EXPECT_STREQ(log->Session(4).StartStamp.data(), "08-01-2004 10:00:00");
      EXPECT_EQ(also.heard.size(), sink != nullptr ? std::size(pairs) : 0u);
    }
  }
}

// The reader keeps the 1st of the month it read last; stamps that change
// month, year, century and side of 30/12/1899 read as the full conversion
// reads each of them.
TEST_F(MonthLogTest, StampsOfManyMonthsReadAsTheFullConversion) {
  const char* const pairs[][2] = {
      {"05/01/2004 10:00:00", "05/01/2004 10:30:00"}, {"31/12/2003 23:00:00", "01/01/2004 00:20:00"},
      {"28/02/2004 23:59:59", "29/02/2004 00:00:01"}, {"28/02/2003 12:00:00", "01/03/2003 12:00:00"},
      {"29/12/1899 22:00:00", "30/12/1899 02:00:00"}, {"30/12/1899 00:00:00", "31/12/1899 23:59:59"},
      {"01/01/0001 00:00:01", "02/01/0001 00:00:00"}, {"31/12/9999 00:00:00", "31/12/9999 23:59:59"},
      {"15/06/2004 08:00:00", "15/06/2004 09:00:00"}, {"15/07/2004 08:00:00", "15/07/2004 09:00:00"},
      {"15/06/2005 08:00:00", "15/06/2005 09:00:00"}, {"31/05/2005 10:00:00", "31/05/2005 11:00:00"},
  };
  std::string log;
  for (const auto& pair : pairs) log += C(pair[0]) + D(pair[1]);
  fakes.files.SetFile(MonthLogName(kJanuary), log);
  EXPECT_EQ(MonthTotalMinutes(kJanuary), TotalsBefore(log, kJanuary));
  const TMonthLog read = TMonthLog::Read(kJanuary);
  ASSERT_EQ(read.SessionCount(), static_cast<int>(std::size(pairs)));
  for (std::size_t i = 0; i < std::size(pairs); ++i) {
    SCOPED_TRACE(pairs[i][0]);
    EXPECT_EQ(read.Session(static_cast<int>(i)).Start, StrToDateTime(pairs[i][0]));
    EXPECT_EQ(read.Session(static_cast<int>(i)).End, StrToDateTime(pairs[i][1]));
  }
  // A day the month before has and this one lacks, after a stamp of the
  // month before: the conversion's error.
  fakes.files.SetFile(MonthLogName(kJanuary), log + C("31/01/2004 10:00:00") + D("31/02/2004 10:00:00"));
  EXPECT_THROW(MonthTotalMinutes(kJanuary), EConvertError);
}

TEST_F(MonthLogTest, WhatTheRecoveryAsksOfALog) {
  const std::string name = MonthLogName(kJanuary);
  fakes.files.SetFile(name, D("05/01/2004 09:00:00") + C("05/01/2004 10:00:00") + D("05/01/2004 10:30:00") +
                                C("05/01/2004 21:07:33") + "05/01/20\r\n");
  struct Case {
    const char* connectStamp;
    bool holds;
  } cases[] = {
      {"05/01/2004 21:07:33", true},
      {"05/01/2004 10:00:00", true},
      {"05/01/2004 10:30:00", false},  // a disconnect line's
      {"05/01/2004 10:00:00 - Conectado", true},  // only the first 19 characters count
      {"05/01/20", false},                         // the fragment is no connect line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connectStamp);
    const TLogSummary log = SummarizeLog(name, c.connectStamp);
    EXPECT_TRUE(log.Exists);
    EXPECT_EQ(log.HoldsConnect, c.holds);
    EXPECT_EQ(log.First, TSessionLineKind::Disconnect);
    EXPECT_EQ(log.Last, TSessionLineKind::Connect);  // the fragment after it is passed over
    EXPECT_EQ(log.LastStamp, "05/01/2004 21:07:33");
  }
  EXPECT_TRUE(LogEndsWithUnclosedConnect(name));
  EXPECT_EQ(fakes.files.OpenHandles(), 0u);

  const TLogSummary missing = SummarizeLog(MonthLogName(TMonth{2004, 2}), "05/01/2004 21:07:33");
  EXPECT_FALSE(missing.Exists);
  EXPECT_FALSE(missing.HoldsConnect);
  EXPECT_EQ(missing.Last, TSessionLineKind::None);
  EXPECT_FALSE(LogEndsWithUnclosedConnect(MonthLogName(TMonth{2004, 2})));
}

TEST_F(MonthLogTest, AFileThatCannotBeReadRaisesAndIsClosed) {
  const std::string name = MonthLogName(kJanuary);
  const std::pair<const char*, std::function<void()>> readers[] = {
      {"totals", [&] { MonthTotalMinutes(kJanuary); }},
      {"history", [&] { TMonthLog::Read(kJanuary); }},
  };
  for (const auto& [reader, read] : readers) {
    SCOPED_TRACE(reader);
    fakes.files.MakeDirectory(name);
    EXPECT_THROW(read(), EInOutError);
    fakes.files.RemoveFile(name);
    EXPECT_THROW(read(), EInOutError);  // a missing log is for the caller to see to
    fakes.files.SetFile(name, C("05/01/2004 10:00:00") + D("05/01/2004 10:30:00"));
    fakes.files.FailNext(winapi::fakes::FileOp::Read, 5);
    EXPECT_THROW(read(), EInOutError);
    EXPECT_EQ(fakes.files.OpenHandles(), 0u);
    fakes.files.RemoveFile(name);
  }
}

TEST_F(MonthLogTest, LongLinesAndLinesAcrossReadBlocks) {
  // Lines straddle the reader's 64 KB blocks, CR and LF on either side.
  std::string log;
  int sessions = 0;
  while (log.size() < 200 * 1024) {
    log += std::string(1000 + sessions % 7, 'x') + "\r\n";
    log += C("05/01/2004 10:00:00") + D("05/01/2004 10:01:00");
    ++sessions;
  }
  fakes.files.SetFile(MonthLogName(kJanuary), log);
  const TCollected read = Collect(MonthLogName(kJanuary), kJanuary);
  EXPECT_EQ(std::count_if(read.sessions.begin(), read.sessions.end(), [](const TLogSession& s) { return s.Counts; }),
            sessions);
  EXPECT_EQ(read.passed.size(), static_cast<std::size_t>(sessions));
  EXPECT_EQ(read.passed.back().Text.size(), 1000u + (sessions - 1) % 7);
  EXPECT_EQ(MonthTotalMinutes(kJanuary), TotalsBefore(log, kJanuary));
}

// Every place a block end can fall in the first lines after a long one:
// between CR and LF, in a stamp, on a line ended by LF only, and on lines
// whose CR is followed by more text before their LF.
TEST_F(MonthLogTest, ABlockEndAtEveryPlaceOfALine) {
  const std::string lines = C("05/01/2004 10:00:00") + D("05/01/2004 10:30:00") + "nota\rlixo\r\n" +
                            "05/01/2004 11:00:00 - Conectado\n05/01/2004 11:05:00 - Desconectado\rlixo\r\n" +
                            C("05/01/2004 12:00:00") + D("05/01/2004 12:10:00");
  constexpr std::size_t kBlock = 64 * 1024;
  for (std::size_t filler = kBlock - lines.size() - 2; filler <= kBlock; ++filler) {
    SCOPED_TRACE(filler);
    const std::string log = std::string(filler, 'x') + "\r\n" + lines;
    fakes.files.SetFile(MonthLogName(kJanuary), log);
    EXPECT_EQ(MonthTotalMinutes(kJanuary), TotalsBefore(log, kJanuary));
    const TCollected read = Collect(MonthLogName(kJanuary), kJanuary);
    std::vector<std::string> sessions;
    for (const TLogSession& s : read.sessions) sessions.push_back(Describe(s));
    EXPECT_EQ(sessions, (std::vector<std::string>{"2-3:30", "5-6:5", "7-8:10"}));
    ASSERT_EQ(read.passed.size(), 2u);
    EXPECT_EQ(read.passed[0].Text.size(), filler);
    EXPECT_EQ(read.passed[1].Text, "nota");
  }
}

// A seeded mix of written lines and others (CR LF, LF, lone CR, CR before
// more text), over several blocks, reads as the same lines written one per
// LF: the same sessions, the same totals to the bit, and the lines passed
// over are those of a plain split.
TEST_F(MonthLogTest, AMixOfLineShapesReadsAsTheSameLinesEndedByLf) {
  const char* const others[] = {"nota\rlixo\r\n", "\r\n", "\n", "x\r", "lixo sem fim\n",
                                "05/01/2004 11:00:00 - Conectado\n", "05/01/2004 11:05:00 - Desconectado\rlixo\r\n",
                                "05/01/2004 11:00:00 - Conectado \r\n", "05/01/2004 11:00:00 - Conectado\r\r\n",
                                // in odd rounds only: stamps of the length but not the shape
                                "05/01/2004 1x:00:00 - Conectado\r\n", "05/01/2004 1\r:00:00 - Desconectado\r\n"};
  // The totals to the bit, or that they raise.
  auto totals = [](const std::string& name) {
    try {
      char bits[40];
      std::snprintf(bits, sizeof bits, "%a", MonthTotalMinutes(kJanuary));
      return std::string(bits);
    } catch (const EConvertError&) {
      return std::string("raises");
    }
  };
  std::mt19937 random(20041216);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    std::string log;
    while (log.size() < 3 * 64 * 1024) {
      const unsigned pick = random() % 16;
      char stamp[20];
      std::snprintf(stamp, sizeof stamp, "%02u/01/2004 %02u:%02u:%02u", 1 + static_cast<unsigned>(random() % 28),
                    static_cast<unsigned>(random() % 24), static_cast<unsigned>(random() % 60),
                    static_cast<unsigned>(random() % 60));
      if (pick < 6)
        log += C(stamp);
      else if (pick < 12)
        log += D(stamp);
      else if (pick < 15)
        log += others[random() % (std::size(others) - (round % 2 == 0 ? 2 : 0))];
      else
        log += std::string(random() % 200, 'y') + "\r\n";
    }
    std::string byLf;
    std::vector<TPassedLine> plain;
    int number = 0;
    for (std::size_t pos = 0; pos < log.size();) {
      std::size_t end = log.find_first_of("\r\n", pos);
      if (end == std::string::npos) end = log.size();
      const std::string line = log.substr(pos, end - pos);
      byLf += line + "\n";
      ++number;
      if (!line.empty() && SessionLineKind(line) == TSessionLineKind::None) plain.push_back(TPassedLine{number, line});
      const std::size_t lf = log.find('\n', end);
      pos = lf == std::string::npos ? log.size() : lf + 1;
    }
    const std::string name = MonthLogName(kJanuary);
    fakes.files.SetFile(name, byLf);
    const std::string minutesByLf = totals(name);
    const TCollected wantRead = Collect(name, kJanuary);
    fakes.files.SetFile(name, log);
    EXPECT_EQ(totals(name), minutesByLf);
    const TCollected read = Collect(name, kJanuary);
    std::vector<std::string> sessions, wantSessions;
    for (const TLogSession& s : read.sessions) sessions.push_back(Describe(s));
    for (const TLogSession& s : wantRead.sessions) wantSessions.push_back(Describe(s));
    EXPECT_EQ(sessions, wantSessions);
    ASSERT_EQ(read.passed.size(), wantRead.passed.size());
    std::vector<TPassedLine> passed;
    for (std::size_t i = 0; i < read.passed.size(); ++i) {
      EXPECT_EQ(read.passed[i].Number, wantRead.passed[i].Number);
      EXPECT_EQ(read.passed[i].Text, wantRead.passed[i].Text);
      if (SessionLineKind(read.passed[i].Text) == TSessionLineKind::None) passed.push_back(read.passed[i]);
    }
    ASSERT_EQ(passed.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
      EXPECT_EQ(passed[i].Number, plain[i].Number);
      EXPECT_EQ(passed[i].Text, plain[i].Text);
    }
  }
}

// Separators that are themselves line breaks: a line of the written length
// and ending, CR LF after it, still ends at its first break, as ReadLn has it.
TEST_F(MonthLogTest, SeparatorsThatAreLineBreaksEndTheLineThere) {
  struct Case {
    char date, time;
    const char* connect;
    const char* disconnect;
    bool totalsRaise;
    std::vector<std::pair<int, std::string>> passed;
  } cases[] = {
      {'\r', ':', "05\r01\r2004 10:00:00", "05\r01\r2004 10:30:00", false, {{1, "05"}, {2, "05"}}},
      {'/', '\n', "05/01/2004 10\n00\n00", "05/01/2004 10\n30\n00", true,
       {{1, "05/01/2004 10"}, {2, "00"}, {3, "00 - Conectado"}, {4, "05/01/2004 10"}, {5, "30"}, {6, "00 - Desconectado"}}},
  };
  const std::string name = MonthLogName(kJanuary);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connect);
    FormatSettings.DateSeparator = c.date;
    FormatSettings.TimeSeparator = c.time;
    // Once at the file's start and once far enough in for whole lines.
    for (const std::string& before : {std::string(), std::string(100, 'x') + "\r\n"}) {
      const int shift = before.empty() ? 0 : 1;
      fakes.files.SetFile(name, before + C(c.connect) + D(c.disconnect) + "\r\n\r\n");
      if (c.totalsRaise)
        EXPECT_THROW(MonthTotalMinutes(kJanuary), EConvertError);
      else
        EXPECT_EQ(MonthTotalMinutes(kJanuary), 0.0);
      const TCollected read = Collect(name, kJanuary);
      EXPECT_TRUE(read.sessions.empty());
      std::vector<std::pair<int, std::string>> passed;
      for (const TPassedLine& line : read.passed)
        if (line.Number > shift) passed.emplace_back(line.Number - shift, line.Text);
      EXPECT_EQ(passed, c.passed);
    }
  }
}

TEST(LogFormat, NamesAndCaptions) {
  EXPECT_EQ(MonthLogName(TMonth{2004, 1}), "Linkhora 200401.tvx");
  EXPECT_EQ(MonthCaption(TMonth{2004, 1}), "01/2004");
  EXPECT_EQ(PreviousMonth(TMonth{2004, 1}), (TMonth{2003, 12}));
  TMonth m;
  EXPECT_TRUE(MonthOfLogName("LINKHORA 200312.TVX", m));
  EXPECT_EQ(m, (TMonth{2003, 12}));
  for (const char* other : {"Linkhora Conectado.tvx", "Linkhora 200313.tvx", "Linkhora 2003121.tvx", "Linkhora 20031.tvx"})
    EXPECT_FALSE(MonthOfLogName(other, m)) << other;
}

TEST(LogFormat, MatchesPatternAsFindFirstFileTakesIt) {
  EXPECT_TRUE(winapi::MatchesPattern("Linkhora 200401.tvx", "linkhora ??????.TVX"));
  EXPECT_FALSE(winapi::MatchesPattern("Linkhora 2004011.tvx", "Linkhora ??????.tvx"));
  EXPECT_FALSE(winapi::MatchesPattern("Linkhora 20040.tvx", "Linkhora ??????.tvx"));
  EXPECT_TRUE(winapi::MatchesPattern("a.tvx", "*.tvx"));
  EXPECT_TRUE(winapi::MatchesPattern("a.b.tvx", "*.tvx"));
  EXPECT_FALSE(winapi::MatchesPattern("a.tvx.bak", "*.tvx"));
  EXPECT_TRUE(winapi::MatchesPattern("", "*"));
}

}  // namespace

namespace {

// A session across the turn of the month: its connect line ends December's
// log, its disconnect line begins January's. December counts it up to
// midnight, January from midnight; where January's log does not begin with
// its disconnect line, December's last session has no end yet.
TEST_F(MonthLogTest, ASessionAcrossTheTurnCountsInItsOwnMonthUpToMidnight) {
  const TMonth december{2003, 12};
  const std::string decemberLog = C("10/12/2003 10:00:00") + D("10/12/2003 11:00:00") + C("31/12/2003 23:58:56");
  struct Case {
    const char* name;
    std::function<void(winapi::fakes::FakeFiles&)> january;
    double minutes;  // December's
    bool toMidnight;
  } cases[] = {
      {"January begins with its disconnect line",
       [](auto& f) { f.SetFile("Linkhora 200401.tvx", "nota\r\n" + D("01/01/2004 00:01:41") + C("01/01/2004 10:00:00")); },
       60.0 + 64.0 / 60, true},
      {"January begins with a connect line",
       [](auto& f) { f.SetFile("Linkhora 200401.tvx", C("01/01/2004 00:01:41") + D("01/01/2004 00:02:00")); }, 60.0,
       false},
      {"a disconnect line stamped in another month",
       [](auto& f) { f.SetFile("Linkhora 200401.tvx", D("31/12/2003 23:59:41")); }, 60.0, false},
      {"no January log yet: the session still runs", [](auto&) {}, 60.0, false},
      {"January's log held by another program", [](auto& f) {
         f.SetFile("Linkhora 200401.tvx", D("01/01/2004 00:01:41"));
         f.LockFile("Linkhora 200401.tvx");
       }, 60.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fakes.files = winapi::fakes::FakeFiles();
    fakes.files.SetFile(MonthLogName(december), decemberLog);
    c.january(fakes.files);
    const double total = MonthTotalMinutes(december);
    EXPECT_NEAR(total, c.minutes, 0.001);
    const TMonthLog log = TMonthLog::Read(december);
    ASSERT_EQ(log.SessionCount(), 2);
    const TLogSession last = log.Session(1);
    EXPECT_EQ(last.Counts, c.toMidnight);
    EXPECT_EQ(last.ToMonthEnd, c.toMidnight);
    if (c.toMidnight) {
      EXPECT_STREQ(last.EndStamp.data(), "01/01/2004 00:00:00");
      EXPECT_NEAR(log.MinutesPerDay()[30], 64.0 / 60, 0.001);
    }
    EXPECT_EQ(total, log.Minutes());
    EXPECT_EQ(fakes.files.OpenHandles(), 0u);
  }
}

}  // namespace
