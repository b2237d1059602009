// The sessions written as CSV: the regional separators, which sessions a
// month, a cycle and everything hold, and a file that cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "DiskFixture.h"
#include "log/SessionsCsv.h"

namespace {
using namespace apptest;

const std::string kHeader = "In\xED" "cio,Fim,Minutos\r\n";

class Export : public FakeDisk {
 protected:
  // December's log ends with a session that its disconnect line closes in
  // January's; one session runs across midnight, one never closed.
  void TwoMonths() {
    fakes.files.SetFile(LogOf("200312"), C("14/12/2003 23:30:00") + D("15/12/2003 00:30:00") +
                                             C("20/12/2003 22:00:00") + D("21/12/2003 02:30:15") +
                                             C("31/12/2003 23:00:00"));
    fakes.files.SetFile(kLog, D("01/01/2004 01:00:00") + C("03/01/2004 10:00:00") + "03/01/20\r\n" +
                                  D("03/01/2004 12:00:00") + C("04/01/2004 09:00:00") + C("05/01/2004 10:00:00") +
                                  D("05/01/2004 10:00:30"));
  }
  std::string Exported(const TExportPeriod& period) {
    ExportSessions(period, "out.csv");
    return File("out.csv");
  }
};

TEST_F(Export, AMonthHoldsItsSessionsWithTheStampsOfItsLogs) {
  TwoMonths();
  // The session across the turn: its stamps from both logs, the minutes of
  // January only. One never closed has no end and no minutes.
  EXPECT_EQ(Exported(MonthPeriod(TMonth{2004, 1})), kHeader +
                                                        "31/12/2003 23:00:00,01/01/2004 01:00:00,60.00\r\n"
                                                        "03/01/2004 10:00:00,03/01/2004 12:00:00,120.00\r\n"
                                                        "04/01/2004 09:00:00,,\r\n"
                                                        "05/01/2004 10:00:00,05/01/2004 10:00:30,0.50\r\n");
  EXPECT_EQ(Exported(MonthPeriod(TMonth{2003, 12})), kHeader +
                                                         "14/12/2003 23:30:00,15/12/2003 00:30:00,60.00\r\n"
                                                         "20/12/2003 22:00:00,21/12/2003 02:30:15,270.25\r\n"
                                                         "31/12/2003 23:00:00,01/01/2004 01:00:00,60.00\r\n");
  EXPECT_FALSE(fakes.files.HasFile("out.csv.tmp"));
}

// A cycle from the 15th: what lies before its first day is cut off, and the
// session across the turn of the month is one row, whole.
TEST_F(Export, ACycleReadsBothLogsAndCutsAtItsStartDay) {
  TwoMonths();
  EXPECT_EQ(Exported(CyclePeriod(CycleOf(EncodeDate(2004, 1, 5), 15))),
            kHeader +
                "14/12/2003 23:30:00,15/12/2003 00:30:00,30.00\r\n"
                "20/12/2003 22:00:00,21/12/2003 02:30:15,270.25\r\n"
                "31/12/2003 23:00:00,01/01/2004 01:00:00,120.00\r\n"
                "03/01/2004 10:00:00,03/01/2004 12:00:00,120.00\r\n"
                "04/01/2004 09:00:00,,\r\n"
                "05/01/2004 10:00:00,05/01/2004 10:00:30,0.50\r\n");
  // Every session, oldest log first, whatever order they are named in.
  const std::string all = Exported(WholePeriod({TMonth{2004, 1}, TMonth{2003, 12}}));
  EXPECT_NE(all.find("14/12/2003 23:30:00,15/12/2003 00:30:00,60.00\r\n"), std::string::npos);
  EXPECT_NE(all.find("31/12/2003 23:00:00,01/01/2004 01:00:00,120.00\r\n03/01"), std::string::npos);
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 7);
}

// With a tariff (R$ 3,00 an hour, R$ 0,10 a call, by the started minute; 2 h
// a month at the plan's price, R$ 2,50 each hour beyond) each row has its
// cost in the month: the session across the turn of the month only its
// January hour, its call charged in December; the allowance used up in the
// second row, half of it beyond.
TEST_F(Export, WithATariffEachSessionsCost) {
  TwoMonths();
  TTariff tariff;
  tariff.PlanCents = 2990;
  tariff.ExcessHourCents = 250;
  tariff.HourCents = 300;
  tariff.ConnectionCents = 10;
  tariff.IncrementSeconds = 60;
  const TLimitSettings limit{2, 1, 80};
  ExportSessions(MonthPeriod(TMonth{2004, 1}), "out.csv", tariff, limit);
  EXPECT_EQ(File("out.csv"), "In\xED" "cio,Fim,Minutos,Custo\r\n"
                             "31/12/2003 23:00:00,01/01/2004 01:00:00,60.00,3.00\r\n"
                             "03/01/2004 10:00:00,03/01/2004 12:00:00,120.00,8.60\r\n"
                             "04/01/2004 09:00:00,,,\r\n"
                             "05/01/2004 10:00:00,05/01/2004 10:00:30,0.50,0.19\r\n");
  // Every session: the one across the turn has December's part too, with
  // its call, beyond December's allowance (5 h 30 min used before it).
  backend.Regional.Settings = TFormatSettings{'/', ':', '.', ',', ';'};
  LoadRegionalSettings();
  ExportSessions(WholePeriod({TMonth{2004, 1}, TMonth{2003, 12}}), "out.csv", tariff, limit);
  const std::string all = File("out.csv");
  EXPECT_EQ(all.rfind("In\xED" "cio;Fim;Minutos;Custo\r\n", 0), 0u);
  EXPECT_NE(all.find("31/12/2003 23:00:00;01/01/2004 01:00:00;120,00;8,60\r\n"), std::string::npos);
  // Without one, the file as it always was.
  ExportSessions(MonthPeriod(TMonth{2004, 1}), "out.csv", std::nullopt, limit);
  EXPECT_EQ(File("out.csv").rfind("In\xED" "cio;Fim;Minutos\r\n31", 0), 0u);
}

TEST_F(Export, TheRegionalSeparatorsAndDecimalMark) {
  struct Case {
    char date, time, decimal, list;
    const char* file;
  };
  const Case cases[] = {
      {'/', ':', '.', ',',
       "In\xED" "cio,Fim,Minutos\r\n05/01/2004 10:00:00,05/01/2004 11:30:30,90.50\r\n05/01/2004 12:00:00,,\r\n"},
      {'-', '.', ',', ';',
       "In\xED" "cio;Fim;Minutos\r\n05-01-2004 10.00.00;05-01-2004 11.30.30;90,50\r\n05-01-2004 12.00.00;;\r\n"},
      {'/', ':', ',', ';',
       "In\xED" "cio;Fim;Minutos\r\n05/01/2004 10:00:00;05/01/2004 11:30:30;90,50\r\n05/01/2004 12:00:00;;\r\n"},
      // Empty separators read as the defaults: no NUL byte in the file.
      {'/', ':', '\0', '\0',
       "In\xED" "cio,Fim,Minutos\r\n05/01/2004 10:00:00,05/01/2004 11:30:30,90.50\r\n05/01/2004 12:00:00,,\r\n"},
      // A list separator that is the decimal mark too: the minutes quoted.
      {'/', ':', ',', ',',
       "In\xED" "cio,Fim,Minutos\r\n05/01/2004 10:00:00,05/01/2004 11:30:30,\"90,50\"\r\n05/01/2004 12:00:00,,\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((std::string{c.date, c.time, c.decimal, c.list}));
    backend.Regional.Settings = TFormatSettings{c.date, c.time, '.', c.decimal, c.list};
    LoadRegionalSettings();
    auto stamp = [&c](const char* hms) {
      std::string s = std::string("05") + c.date + "01" + c.date + "2004 " + hms;
      s[13] = s[16] = c.time;
      return s;
    };
    fakes.files.SetFile(kLog, C(stamp("10:00:00")) + D(stamp("11:30:30")) + C(stamp("12:00:00")));
    EXPECT_EQ(Exported(MonthPeriod(TMonth{2004, 1})), c.file);
  }
}

TEST(ExportFields, QuotedWhereTheyHoldTheSeparatorAQuoteOrABreak) {
  headless::THeadlessBackend backend;
  EXPECT_EQ(CsvRow({"a", "", "b c"}), "a,,b c\r\n");
  EXPECT_EQ(CsvRow({"a,b", "say \"hi\"", "x\r\ny"}), "\"a,b\",\"say \"\"hi\"\"\",\"x\r\ny\"\r\n");
  // Text a spreadsheet would take for a formula stays text.
  const std::pair<const char*, const char*> formulas[] = {
      {"=2+5+cmd|' /C calc'", "\"'=2+5+cmd|' /C calc'\""}, {"+1", "\"'+1\""}, {"-1", "\"'-1\""},
      {"@SUM(A1)", "\"'@SUM(A1)\""}, {"\tx", "\"'\tx\""}, {"\rx", "\"'\rx\""}, {"a=b", "a=b"},
  };
  for (const auto& [field, written] : formulas) EXPECT_EQ(CsvRow({field}), std::string(written) + "\r\n") << field;
  EXPECT_EQ(CsvMinutes(0), "0.00");
  EXPECT_EQ(CsvMinutes(1234.567), "1234.57");
}

// A session continued from a log whose last line was edited by hand: its
// start is what the history shows (midnight on the 1st), never the line's
// text; and exporting both months loses it no more.
TEST_F(Export, AContinuedSessionStartsAsTheHistoryShowsIt) {
  fakes.files.SetFile(LogOf("200312"), std::string("=2+5+cmd|' /C calc'!A0 - Conectado\r\n"));
  fakes.files.SetFile(kLog, D("01/01/2004 01:00:00"));
  const std::string row = "01/01/2004 00:00:00,01/01/2004 01:00:00,60.00\r\n";
  EXPECT_EQ(Exported(MonthPeriod(TMonth{2004, 1})), kHeader + row);
  EXPECT_EQ(Exported(WholePeriod({TMonth{2003, 12}, TMonth{2004, 1}})), kHeader + row);
}

// A big month goes out in blocks: the text is never all in memory at once.
TEST_F(Export, ABigMonthIsWrittenInBlocks) {
  std::string log;
  for (int day = 1; day <= 28; ++day)
    for (int hour = 0; hour < 24; ++hour)
      for (int minute = 0; minute < 60; minute += 10) {
        const std::string at = Format("%02d/01/2004 %02d:%02d:", day, hour, minute);
        log += C(at + "00") + D(at + "10");
      }
  fakes.files.SetFile(kLog, log);
  fakes.files.ClearCalls();
  EXPECT_EQ(ExportSessions(MonthPeriod(TMonth{2004, 1}), "out.csv"), 28 * 24 * 6);
  std::size_t writes = 0, largest = 0;
  for (const auto& call : fakes.files.Calls())
    if (call.op == winapi::fakes::FileOp::Write) {
      ++writes;
      largest = std::max(largest, call.size);
    }
  EXPECT_GT(writes, 1u);
  EXPECT_LT(largest, 70u * 1024);
  EXPECT_EQ(File("out.csv").size(), kHeader.size() + 28 * 24 * 6 * std::string("05/01/2004 10:00:00,05/01/2004 10:00:10,0.17\r\n").size());
}

// Whatever fails, a file already there keeps what it held and nothing half
// written is left; the error names the file the user chose, or the log
// that could not be read.
TEST_F(Export, AFailureLeavesTheOldFileAndNoHalfFile) {
  using winapi::fakes::FileOp;
  struct Case {
    const char* what;
    std::function<void(winapi::fakes::FakeFiles&)> fault;
    const char* named;
  };
  const Case cases[] = {
      {"disk full half way", [](auto& f) { f.BreakNextWrite(10, 112); }, "out.csv"},
      {"read-only folder", [](auto& f) { f.SetReadOnlyDirectory(true); }, "out.csv"},
      {"flush fails", [](auto& f) { f.FailNext(FileOp::Flush, 21); }, "out.csv"},
      {"rename fails", [](auto& f) { f.FailNext(FileOp::Rename, 32); }, "out.csv"},
      {"target held", [](auto& f) { f.LockFile("out.csv"); }, "out.csv"},
      {"log held", [](auto& f) { f.LockFile(kLog); }, kLog},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmptyDisk();
    TwoMonths();
    fakes.files.SetFile("out.csv", "old\r\n");
    c.fault(fakes.files);
    try {
      ExportSessions(MonthPeriod(TMonth{2004, 1}), "out.csv");
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.FileName, c.named);
    }
    fakes.files.SetReadOnlyDirectory(false);
    fakes.files.LockFile("out.csv", false);
    EXPECT_EQ(File("out.csv"), "old\r\n");
    EXPECT_FALSE(fakes.files.HasFile("out.csv.tmp"));
    EXPECT_EQ(fakes.files.OpenHandles(), 0u);
  }
}

}  // namespace
