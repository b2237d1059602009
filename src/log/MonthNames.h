// Months as the logs name them: the month key ("YYYYMM"), the month log's
// file name, the month before and after, the days in a month. Every name of
// a month log is made here.
#pragma once

#include <string>
#include <string_view>

#include "vcl/SysUtils.h"

struct TMonth {
  int Year = 0;
  int Month = 0;  // 1..12 for a month of the calendar
  bool operator==(const TMonth&) const = default;
  bool operator<(const TMonth& other) const {
    return Year != other.Year ? Year < other.Year : Month < other.Month;
  }
};

TMonth MonthOf(TDateTime when);
TMonth PreviousMonth(TMonth month);
// A month past December (a key such as "200413" read as it stands) turns
// the year as December does.
TMonth NextMonth(TMonth month);
int DaysIn(TMonth month);

// "YYYYMM": the month key of a date, as the marker and the log names carry it.
std::string MonthKey(TDateTime when);
std::string MonthKey(TMonth month);
// Six digits, as MonthKey writes them; nothing else names a month log.
bool IsMonthKey(std::string_view key);
// The month a key names, read as it stands; false for anything but a key.
bool ReadMonthKey(std::string_view key, TMonth& month);

// "Linkhora YYYYMM.tvx".
std::string MonthLogName(TMonth month);
std::string MonthLogName(TDateTime when);
// The month a month log's name stands for; false for any other name.
bool MonthOfLogName(const std::string& name, TMonth& month);
// "MM/AAAA", as the history shows a month.
std::string MonthCaption(TMonth month);

// The UTF-8 byte-order mark an editor may put in front of a log or the
// marker: no part of their first line.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
inline bool StartsWithByteOrderMark(std::string_view text) { return text.substr(0, 3) == kByteOrderMark; }
