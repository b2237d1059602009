#include "log/Stamps.h"

#include <algorithm>
#include <cstring>
#include <string>

bool TryReadStamp(const char* text, std::size_t size, TDateTime& result) {
  return TStampReader().TryRead(text, size, result);
}

TDateTime ReadStamp(const char* text, std::size_t size) { return TStampReader().Read(text, size); }

// The 1st of the month of the stamp at s ("MM/YYYY" at s + 3) kept.
bool TStampReader::NewMonth(const char* s) {
  month_[0] = '\0';
  const int year = Two(s + 6) * 100 + Two(s + 8), month = Two(s + 3);
  if (!TryEncodeDateTime(year, month, 1, 0, 0, 0, 0, first_)) return false;
  days_ = DaysInMonth(year, month);
  byProduct_ = first_ >= kProductFrom;
  std::memcpy(month_, s + 3, sizeof month_);
  return true;
}

bool TStampReader::Other(const char* text, std::size_t size, TDateTime& result) {
  return TryStrToDateTime(std::string(text, std::min(size, kStampSize)), result);
}

TDateTime TStampReader::OtherOrRaise(const char* text, std::size_t size) {
  return StrToDateTime(std::string(text, std::min(size, kStampSize)));
}
