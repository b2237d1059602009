#include "log/Stamps.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int Two(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

}  // namespace

bool IsStampShaped(const char* s, std::size_t size) {
  if (size < kStampSize) return false;
  static constexpr int kDigits[] = {0, 1, 3, 4, 6, 7, 8, 9, 11, 12, 14, 15, 17, 18};
  for (int i : kDigits)
    if (!IsDigit(s[i])) return false;
  // The date's two separators alike, the time's too, as TimeStamp writes them.
  return !IsDigit(s[2]) && s[5] == s[2] && s[10] == ' ' && !IsDigit(s[13]) && s[16] == s[13];
}

bool TryReadStamp(const char* text, std::size_t size, TDateTime& result) {
  return TStampReader().TryRead(text, size, result);
}

TDateTime ReadStamp(const char* text, std::size_t size) { return TStampReader().Read(text, size); }

// As TryEncodeDateTime joins them, to the bit: the day number is whole.
bool TStampReader::Shaped(const char* s, TDateTime& result) {
  if (std::memcmp(s + 3, month_, sizeof month_) != 0) {
    month_[0] = '\0';
    const int year = Two(s + 6) * 100 + Two(s + 8), month = Two(s + 3);
    if (!TryEncodeDateTime(year, month, 1, 0, 0, 0, 0, first_)) return false;
    days_ = DaysInMonth(year, month);
    std::memcpy(month_, s + 3, sizeof month_);
  }
  const int day = Two(s), hour = Two(s + 11), minute = Two(s + 14), second = Two(s + 17);
  if (day < 1 || day > days_ || hour > 23 || minute > 59 || second > 59) return false;
  result = DateTimeOf(first_ + (day - 1), hour, minute, second, 0);
  return true;
}

bool TStampReader::TryRead(const char* text, std::size_t size, TDateTime& result) {
  if (IsStampShaped(text, size) && Shaped(text, result)) return true;
  return TryStrToDateTime(std::string(text, std::min(size, kStampSize)), result);
}

TDateTime TStampReader::Read(const char* text, std::size_t size) {
  TDateTime result;
  if (IsStampShaped(text, size) && Shaped(text, result)) return result;
  return StrToDateTime(std::string(text, std::min(size, kStampSize)));
}
