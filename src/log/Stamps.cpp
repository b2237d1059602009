#include "log/Stamps.h"

#include <algorithm>
#include <string>

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int Two(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

// A stamp of the shape, by its digits; false for a date or time that is none.
bool ReadShaped(const char* s, TDateTime& result) {
  return TryEncodeDateTime(Two(s + 6) * 100 + Two(s + 8), Two(s + 3), Two(s), Two(s + 11), Two(s + 14), Two(s + 17), 0,
                           result);
}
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
  if (IsStampShaped(text, size) && ReadShaped(text, result)) return true;
  return TryStrToDateTime(std::string(text, std::min(size, kStampSize)), result);
}

TDateTime ReadStamp(const char* text, std::size_t size) {
  TDateTime result;
  if (IsStampShaped(text, size) && ReadShaped(text, result)) return result;
  return StrToDateTime(std::string(text, std::min(size, kStampSize)));
}
