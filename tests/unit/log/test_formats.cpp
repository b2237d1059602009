#include <gtest/gtest.h>

#include "DiskFixture.h"
#include "log/MonthLog.h"
#include "log/LogFormat.h"
#include "vcl/SysUtils.h"
#include "support/headless/Headless.h"

namespace {

class Formats : public ::testing::Test {
 protected:
  headless::THeadlessBackend backend;
  void Separators(char date, char time, char thousands) {
    FormatSettings.DateSeparator = date;
    FormatSettings.TimeSeparator = time;
    FormatSettings.ThousandSeparator = thousands;
  }
};

TEST_F(Formats, TimeStampAndMonthKey) {
  struct Case {
    int y, mo, d, h, mi, s;
    char dateSep, timeSep;
    const char* stamp;
    const char* key;
  } cases[] = {
      {2004, 1, 5, 21, 7, 33, '/', ':', "05/01/2004 21:07:33", "200401"},
      {2004, 1, 5, 21, 7, 33, '-', '.', "05-01-2004 21.07.33", "200401"},
      {2004, 12, 31, 0, 0, 0, '/', ':', "31/12/2004 00:00:00", "200412"},
      {2026, 2, 28, 13, 5, 9, '/', ':', "28/02/2026 13:05:09", "202602"},
      {2000, 2, 29, 23, 59, 59, '.', ':', "29.02.2000 23:59:59", "200002"},
  };
  for (const auto& c : cases) {
    Separators(c.dateSep, c.timeSep, ',');
    const TDateTime t = EncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s);
    EXPECT_EQ(TimeStamp(t), c.stamp);
    EXPECT_EQ(TimeStamp(t).size(), 19u);
    EXPECT_EQ(MonthKey(t), c.key);
  }
}

TEST_F(Formats, DateTimeEncodingMatchesTheDayCount) {
  EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_DOUBLE_EQ(EncodeDate(2004, 1, 5), 37991.0);
  EXPECT_NEAR(EncodeDateTime(2004, 1, 5, 12, 0, 0) - 37991.0, 0.5, 1e-12);
  const auto p = DecodeDateTime(EncodeDateTime(2004, 1, 5, 21, 7, 33));
  EXPECT_EQ(p.Year, 2004);
  EXPECT_EQ(p.Month, 1);
  EXPECT_EQ(p.Day, 5);
  EXPECT_EQ(p.Hour, 21);
  EXPECT_EQ(p.Minute, 7);
  EXPECT_EQ(p.Second, 33);
  // A value a hair before midnight rounds to the next day, not to 24:00:00.
  EXPECT_EQ(TimeStamp(EncodeDate(2004, 1, 6) - 1e-10), "06/01/2004 00:00:00");
}

TEST_F(Formats, TimeStampReadsBackUnderEachSeparatorSetting) {
  for (auto [date, time] : {std::pair{'/', ':'}, {'-', '.'}, {'.', ':'}}) {
    Separators(date, time, ',');
    const TDateTime t = EncodeDateTime(2004, 1, 5, 21, 7, 33);
    EXPECT_DOUBLE_EQ(StrToDateTime(TimeStamp(t)), t);
  }
}

TEST_F(Formats, UnreadableTimeStampRaisesConversionError) {
  const char* bad[] = {"",
                       "garbage",
                       "05/01/2004 21-07-33",  // other time separator
                       "05-01-2004 21:07:33",  // other date separator
                       "32/01/2004 21:07:33",
                       "05/13/2004 21:07:33",
                       "29/02/2003 10:00:00",
                       "05/01/2004 24:00:00",
                       "05/01/2004 21:60:00",
                       "05/01/2004 21:07:33x",
                       "05/01/2004x21:07:33"};
  for (const char* text : bad) {
    EXPECT_THROW(StrToDateTime(text), EConvertError) << text;
  }
  try {
    StrToDateTime("xx");
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'xx' is not a valid date and time");
  }
}

TEST_F(Formats, LenientFormsThatStillRead) {
  EXPECT_DOUBLE_EQ(StrToDateTime("5/1/2004"), EncodeDate(2004, 1, 5));
  EXPECT_DOUBLE_EQ(StrToDateTime("05/01/2004 21:07"), EncodeDateTime(2004, 1, 5, 21, 7, 0));
}

TEST_F(Formats, ThousandsPicture) {
  struct Case {
    double value;
    char sep;
    const char* text;
  } cases[] = {
      {0, ',', ""},
      {0.49, ',', ""},
      {-0.4, ',', ""},
      {1234567, ',', "1,234,567"},
      {-5, ',', "-5"},
      {511.0 / 1024, ',', ""},
      {512.0 / 1024, ',', "1"},
      {1536.0 / 1024, ',', "2"},
      {-8000, ',', "-8,000"},
      {999, ',', "999"},
      {1000, '.', "1.000"},
      {1234567, '\0', "1,234,567"},  // no separator in the settings: a comma
      {2147483647.0, ',', "2,147,483,647"},
      {-2147483648.0, ',', "-2,147,483,648"},
  };
  for (const auto& c : cases) {
    Separators('/', ':', c.sep);
    EXPECT_EQ(FormatFloatThousands(c.value), c.text) << c.value;
  }
}

TEST_F(Formats, WholeNumberWithThousands) {
  struct Case {
    double value;
    char sep;
    const char* text;
  } cases[] = {
      {0, ',', "0"},       {0.4, ',', "0"},         {0.5000032, ',', "1"}, {30.000192, ',', "30"},
      {1500, '.', "1.500"}, {1500, ',', "1,500"},  {25.0001, '.', "25"},  {1.04, '.', "1"},
      {-60, ',', "-60"},   {2.5, ',', "3"},         {-2.5, ',', "-3"},     {1234567.6, ' ', "1 234 568"},
  };
  for (const auto& c : cases) {
    Separators('/', ':', c.sep);
    EXPECT_EQ(FormatNumber(c.value), c.text) << c.value;
  }
}

TEST_F(Formats, CaseInsensitiveCompareFoldsAccentedLetters) {
  EXPECT_EQ(AnsiCompareText("Modem1", "MODEM1"), 0);
  EXPECT_LT(AnsiCompareText("Modem1", "modem2"), 0);
  EXPECT_EQ(AnsiCompareText("M\xEAs", "M\xCAS"), 0);
  EXPECT_LT(AnsiCompareText("abc", "abcd"), 0);
}

class StampsInALog : public apptest::FakeDisk {};

// A NUL byte inside a connect line's stamp: the stamp does not read (cut at
// the NUL, "05/01/2004" would read as midnight and count a session of
// 21 h 30), so the month's figures raise, and the lenient reading passes
// the session over.
TEST_F(StampsInALog, AStampWithANulByteDoesNotRead) {
  const std::string stamp("05/01/2004\0" "21:00:00", 19);
  TDateTime ignored;
  ASSERT_FALSE(TryStrToDateTime(stamp, ignored));
  fakes.files.SetFile(apptest::kLog, stamp + " - Conectado\r\n" + apptest::D("21:30:00"));
  EXPECT_THROW(MonthTotalMinutes(TMonth{2004, 1}), EConvertError);
  const TMonthLog lenient = TMonthLog::Read(TMonth{2004, 1});
  EXPECT_EQ(lenient.SessionCount(), 0);
  EXPECT_EQ(lenient.Minutes(), 0.0);
}

}  // namespace
