#include "log/LogFormat.h"

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr std::string_view kNameStart = "Linkhora ";
constexpr std::string_view kNameEnd = ".tvx";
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
  if (month.Month < 1 || month.Month > 12) return 0;
  return DaysInMonth(month.Year, month.Month);
}

TDateTime FirstDayOf(TMonth month) { return EncodeDate(month.Year, month.Month, 1); }

std::string MonthKey(TDateTime when) { return FormatDateTime("yyyymm", when); }

std::string MonthKey(TMonth month) { return Format("%04d%02d", month.Year, month.Month); }

bool IsMonthKey(std::string_view key) {
  if (key.size() != kMonthKeySize) return false;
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

std::string MonthLogName(TMonth month) { return std::string(kNameStart) + MonthKey(month) + std::string(kNameEnd); }

std::string MonthLogName(TDateTime when) { return std::string(kNameStart) + MonthKey(when) + std::string(kNameEnd); }

bool MonthOfLogName(const std::string& name, TMonth& month) {
  // "Linkhora " + six digits + ".tvx", without regard to case as Windows names go.
  if (name.size() != kNameStart.size() + kMonthKeySize + kNameEnd.size()) return false;
  auto lower = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
  };
  if (lower(name.substr(0, kNameStart.size())) != "linkhora " ||
      lower(name.substr(kNameStart.size() + kMonthKeySize)) != kNameEnd)
    return false;
  TMonth m;
  if (!ReadMonthKey(std::string_view(name).substr(kNameStart.size(), kMonthKeySize), m) || m.Year < 1 ||
      m.Month < 1 || m.Month > 12)
    return false;
  month = m;
  return true;
}

std::string MonthCaption(TMonth month) { return Format("%02d/%04d", month.Month, month.Year); }
