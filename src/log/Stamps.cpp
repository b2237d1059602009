#include "log/Stamps.h"

#include <algorithm>
#include <cstring>
#include <string>

bool TryReadStamp(const char* text, std::size_t size, TDateTime& result) {
  return TStampReader().TryRead(text, size, result);
}

TDateTime ReadStamp(const char* text, std::size_t size) { return TStampReader().Read(text, size); }

bool TStampReader::NewDate(const char* s) {
  const bool digits = IsDigitAt(s, 0) & IsDigitAt(s, 1) & IsDigitAt(s, 3) & IsDigitAt(s, 4) & IsDigitAt(s, 6) &
                      IsDigitAt(s, 7) & IsDigitAt(s, 8) & IsDigitAt(s, 9);
  // The date's two separators alike, as TimeStamp writes them.
  if (!digits || IsDigitAt(s, 2) || s[5] != s[2] || s[10] != ' ') return false;
  if (!SameBytes<sizeof month_>(s + 3, month_) && !NewMonth(s)) return false;
  const int day = Two(s);
  if (day < 1 || day > days_) return false;
  day_ = first_ + (day - 1);
  std::memcpy(date_, s, kDateSize);
  dated_ = true;
  return true;
}

// The 1st of the month of the stamp at s ("MM/YYYY" at s + 3) kept.
bool TStampReader::NewMonth(const char* s) {
  month_[0] = '\0';
  const int year = Two(s + 6) * 100 + Two(s + 8), month = Two(s + 3);
  if (!TryEncodeDateTime(year, month, 1, 0, 0, 0, 0, first_)) return false;
  days_ = DaysInMonth(year, month);
  std::memcpy(month_, s + 3, sizeof month_);
  return true;
}

bool TStampReader::Other(const char* text, std::size_t size, TDateTime& result) {
  return TryStrToDateTime(std::string(text, std::min(size, kStampSize)), result);
}

TDateTime TStampReader::OtherOrRaise(const char* text, std::size_t size) {
  return StrToDateTime(std::string(text, std::min(size, kStampSize)));
}
