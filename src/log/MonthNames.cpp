#include "log/MonthNames.h"

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

TMonth MonthOf(TDateTime when) {
  const TDateTimeParts p = DecodeDateTime(when);
  return TMonth{p.Year, p.Month};
}

TMonth PreviousMonth(TMonth month) {
  return month.Month == 1 ? TMonth{month.Year - 1, 12} : TMonth{month.Year, month.Month - 1};
}

TMonth NextMonth(TMonth month) {
  return month.Month >= 12 ? TMonth{month.Year + 1, 1} : TMonth{month.Year, month.Month + 1};
}

int DaysIn(TMonth month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month.Month < 1 || month.Month > 12) return 0;
  const int y = month.Year;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return month.Month == 2 && leap ? 29 : days[month.Month - 1];
}

std::string MonthKey(TDateTime when) { return FormatDateTime("yyyymm", when); }

std::string MonthKey(TMonth month) { return Format("%04d%02d", month.Year, month.Month); }

bool IsMonthKey(std::string_view key) {
  if (key.size() != 6) return false;
  for (const char c : key)
    if (!IsDigit(c)) return false;
  return true;
}

bool ReadMonthKey(std::string_view key, TMonth& month) {
  if (!IsMonthKey(key)) return false;
  auto number = [&](std::size_t from, std::size_t count) {
    int n = 0;
    for (std::size_t i = from; i < from + count; ++i) n = n * 10 + (key[i] - '0');
    return n;
  };
  month = TMonth{number(0, 4), number(4, 2)};
  return true;
}

std::string MonthLogName(TMonth month) { return "Linkhora " + MonthKey(month) + ".tvx"; }

std::string MonthLogName(TDateTime when) { return "Linkhora " + MonthKey(when) + ".tvx"; }

bool MonthOfLogName(const std::string& name, TMonth& month) {
  // "Linkhora " + six digits + ".tvx", without regard to case as Windows names go.
  if (name.size() != 19) return false;
  auto lower = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
  };
  if (lower(name.substr(0, 9)) != "linkhora " || lower(name.substr(15)) != ".tvx") return false;
  TMonth m;
  if (!ReadMonthKey(std::string_view(name).substr(9, 6), m) || m.Year < 1 || m.Month < 1 || m.Month > 12) return false;
  month = m;
  return true;
}

std::string MonthCaption(TMonth month) { return Format("%02d/%04d", month.Month, month.Year); }
