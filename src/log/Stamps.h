// The one reader of a line's time stamp. A stamp is digits at fixed places,
// "DD/MM/YYYY HH:MM:SS": whatever one-character separators were in force
// when it was written (each not a digit), it reads by its digits, so a log
// written before the regional settings changed keeps its sessions. Any other
// text reads as StrToDateTime reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "log/LogFormat.h"
#include "vcl/SysUtils.h"

// Whether the N bytes at a and b are the same, a machine word at a time (the
// last word ends with the Nth byte): a fixed run of a line told without a
// call, on the 32-bit build as on the 64-bit one.
template <std::size_t N>
LINKHORA_HOT bool SameBytes(const char* a, const char* b) {
  using TWord = std::uintptr_t;
  static_assert(N >= sizeof(std::uint32_t));
  if constexpr (N < sizeof(TWord)) {
    std::uint32_t x, y, u, v;
    std::memcpy(&x, a, 4);
    std::memcpy(&y, b, 4);
    std::memcpy(&u, a + N - 4, 4);
    std::memcpy(&v, b + N - 4, 4);
    return ((x ^ y) | (u ^ v)) == 0;
  } else {
    TWord diff = 0;
    for (std::size_t i = 0; i + sizeof(TWord) < N; i += sizeof(TWord)) {
      TWord x, y;
      std::memcpy(&x, a + i, sizeof x);
      std::memcpy(&y, b + i, sizeof y);
      diff |= x ^ y;
    }
    TWord x, y;
    std::memcpy(&x, a + N - sizeof x, sizeof x);
    std::memcpy(&y, b + N - sizeof y, sizeof y);
    return (diff | (x ^ y)) == 0;
  }
}

// The double a value is once stored: the x87 of the 32-bit build holds a
// result with extra bits for as long as the compiler keeps it, so a figure
// summed from it would change with the build's inlining.
LINKHORA_HOT double Stored(double value) {
  volatile double stored = value;
  return stored;
}

// A byte below '0' wraps above 9 too.
LINKHORA_HOT bool IsDigitAt(const char* s, int i) { return static_cast<unsigned char>(s[i] - '0') <= 9; }

// Reads the first kStampSize characters of `text`; false, or EConvertError
// as StrToDateTime raises it, when they hold no date and time.
bool TryReadStamp(const char* text, std::size_t size, TDateTime& result);
TDateTime ReadStamp(const char* text, std::size_t size);

// The same for the stamps of one log. The date of the stamp last read is
// kept with its first 11 characters ("DD/MM/YYYY "), so a stamp of the same
// day costs its time's digits; the 1st of its month is kept too, so a stamp
// of another day of that month costs its day's.
class TStampReader {
 public:
  LINKHORA_HOT bool TryRead(const char* text, std::size_t size, TDateTime& result) {
    return (size >= kStampSize && Shaped(text, result)) || Other(text, size, result);
  }
  LINKHORA_HOT TDateTime Read(const char* text, std::size_t size) {
    TDateTime result;
    if (size >= kStampSize && Shaped(text, result)) return result;
    return OtherOrRaise(text, size);
  }

 private:
  static constexpr std::size_t kDateSize = 11;  // "DD/MM/YYYY "
  LINKHORA_HOT static int Two(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }
  LINKHORA_HOT bool Shaped(const char* s, TDateTime& result) {
    if (!(dated_ && SameBytes<kDateSize>(s, date_)) && !NewDate(s)) return false;
    // "HH:MM:SS": the time's two separators alike, neither a digit.
    const bool digits = IsDigitAt(s, 11) & IsDigitAt(s, 12) & IsDigitAt(s, 14) & IsDigitAt(s, 15) &
                        IsDigitAt(s, 17) & IsDigitAt(s, 18);
    if (!digits || IsDigitAt(s, 13) || s[16] != s[13]) return false;
    const int hour = Two(s + 11), minute = Two(s + 14), second = Two(s + 17);
    if (hour > 23 || minute > 59 || second > 59) return false;
    // As TryEncodeDateTime joins them, to the bit: the day number is whole.
    result = Stored(DateTimeOf(day_, hour, minute, second, 0));
    return true;
  }
  // Reads and keeps the date of the stamp at s; false when it is none.
  bool NewDate(const char* s);
  bool NewMonth(const char* s);
  static bool Other(const char* text, std::size_t size, TDateTime& result);
  static TDateTime OtherOrRaise(const char* text, std::size_t size);
  char date_[kDateSize] = {};  // as written
  bool dated_ = false;         // date_ holds one
  double day_ = 0;             // its day number
  char month_[7] = {};         // "MM/YYYY" as written; empty while none is kept
  double first_ = 0;           // its 1st
  int days_ = 0;               // its days
};
