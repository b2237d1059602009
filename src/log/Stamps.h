// The one reader of a line's time stamp. A stamp is digits at fixed places,
// "DD/MM/YYYY HH:MM:SS": whatever one-character separators were in force
// when it was written (each not a digit), it reads by its digits, so a log
// written before the regional settings changed keeps its sessions. Any other
// text reads as StrToDateTime reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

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

// A byte below '0' wraps above 9 too.
LINKHORA_HOT bool IsDigitAt(const char* s, int i) { return static_cast<unsigned char>(s[i] - '0') <= 9; }

namespace stamps {
using TWord = std::uintptr_t;
// The stamp's characters from `from` on in words, the last one ending with its 19th.
constexpr int Words(int from) { return static_cast<int>((kStampSize - from + sizeof(TWord) - 1) / sizeof(TWord)); }
constexpr int WordAt(int from, int w) {
  return w + 1 < Words(from) ? from + w * static_cast<int>(sizeof(TWord)) : static_cast<int>(kStampSize - sizeof(TWord));
}
constexpr bool IsDigitPlace(int i) { return i != 2 && i != 5 && i != 10 && i != 13 && i != 16; }
constexpr TWord Repeated(unsigned char byte) { return static_cast<TWord>(~TWord{0} / 0xFF * byte); }
// 0xFF in each byte of the word that holds a digit's place from `from` on
// (the x86's byte order).
constexpr TWord DigitMask(int from, int w) {
  TWord mask = 0;
  for (int i = 0; i < static_cast<int>(sizeof(TWord)); ++i)
    if (WordAt(from, w) + i >= from && IsDigitPlace(WordAt(from, w) + i)) mask |= static_cast<TWord>(0xFF) << (8 * i);
  return mask;
}
// Whether every digit's place from `From` on holds a digit, a word at a
// time: a digit XORed with '0' is at most 9, so adding 0x76 leaves its top
// bit clear; the separators' places are masked out first, so no byte
// carries into the next unless it fails itself.
template <int From>
struct TDigitMasks {
  TWord mask[Words(From)];
  constexpr TDigitMasks() : mask{} {
    for (int w = 0; w < Words(From); ++w) mask[w] = DigitMask(From, w);
  }
};
// A table, so that no build leaves the masks to be worked out as it reads.
template <int From>
inline constexpr TDigitMasks<From> kDigitMasks{};
template <int From>
LINKHORA_HOT bool DigitsInPlace(const char* s) {
  TWord bad = 0;
  for (int w = 0; w < Words(From); ++w) {
    TWord x;
    std::memcpy(&x, s + WordAt(From, w), sizeof x);
    x = (x ^ Repeated('0')) & kDigitMasks<From>.mask[w];
    bad |= x | (x + Repeated(0x76));
  }
  return (bad & Repeated(0x80)) == 0;
}
// The time's two separators alike, as TimeStamp writes them.
LINKHORA_HOT bool TimeSeparated(const char* s) { return !IsDigitAt(s, 13) && s[16] == s[13]; }
}  // namespace stamps

// Whether the first kStampSize characters at `text` have the stamp's shape.
LINKHORA_HOT bool IsStampShaped(const char* s, std::size_t size) {
  // The date's two separators alike, the time's too, as TimeStamp writes them.
  return size >= kStampSize && stamps::DigitsInPlace<0>(s) && !IsDigitAt(s, 2) && s[5] == s[2] && s[10] == ' ' &&
         stamps::TimeSeparated(s);
}

// A stamp in the shape TimeStamp writes with the separators in force (as
// the shape is made): read, it is written again to the same text. Told a
// machine word at a time, as the digits are: each character XORed with what
// it must be ('0' for a digit) must come to at most 9 for a digit and 0 for
// a separator, tested with the byte's top bit.
class TWrittenShape {
  using TWord = stamps::TWord;
  static constexpr int kWords = stamps::Words(0);

 public:
  TWrittenShape() {
    char want[kStampSize], top[kStampSize];
    for (int i = 0; i < static_cast<int>(kStampSize); ++i) {
      const bool digit = stamps::IsDigitPlace(i);
      want[i] = digit ? '0' : i == 10 ? ' ' : i == 13 || i == 16 ? FormatSettings.TimeSeparator : FormatSettings.DateSeparator;
      top[i] = static_cast<char>(0x7F - (digit ? 9 : 0));
    }
    for (int w = 0; w < kWords; ++w) {
      std::memcpy(&want_[w], want + stamps::WordAt(0, w), sizeof(TWord));
      std::memcpy(&top_[w], top + stamps::WordAt(0, w), sizeof(TWord));
    }
  }
  // The first kStampSize characters of `text`.
  LINKHORA_HOT bool Holds(std::string_view text) const {
    if (text.size() < kStampSize) return false;
    TWord bad = 0;
    for (int w = 0; w < kWords; ++w) {
      TWord x;
      std::memcpy(&x, text.data() + stamps::WordAt(0, w), sizeof(TWord));
      x ^= want_[w];
      bad |= x | (x + top_[w]);
    }
    return (bad & stamps::Repeated(0x80)) == 0;
  }

 private:
  TWord want_[kWords];
  TWord top_[kWords];
};

// Reads the first kStampSize characters of `text`; false, or EConvertError
// as StrToDateTime raises it, when they hold no date and time.
bool TryReadStamp(const char* text, std::size_t size, TDateTime& result);
TDateTime ReadStamp(const char* text, std::size_t size);

// The same for the stamps of one log: the 1st of the month last read is
// kept, so a stamp of the same month costs its digits, and the day last
// read, so a stamp of the same day costs its time's.
class TStampReader {
 public:
  LINKHORA_HOT bool TryRead(const char* text, std::size_t size, TDateTime& result) {
    return ByDigits(text, size, result) || Other(text, size, result);
  }
  LINKHORA_HOT TDateTime Read(const char* text, std::size_t size) {
    TDateTime result;
    if (ByDigits(text, size, result)) return result;
    return OtherOrRaise(text, size);
  }

 private:
  LINKHORA_HOT bool ByDigits(const char* text, std::size_t size, TDateTime& result) {
    return SameDay(text, size, result) || (IsStampShaped(text, size) && Shaped(text, result));
  }
  LINKHORA_HOT static int Two(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }
  LINKHORA_HOT bool SameMonth(const char* s) const { return SameBytes<sizeof month_>(s + 3, month_); }
  LINKHORA_HOT bool Shaped(const char* s, TDateTime& result) {
    if (!SameMonth(s) && !NewMonth(s)) return false;
    const int day = Two(s), hour = Two(s + 11), minute = Two(s + 14), second = Two(s + 17);
    if (day < 1 || day > days_ || hour > 23 || minute > 59 || second > 59) return false;
    // As TryEncodeDateTime joins them, to the bit: the day number is whole.
    const double date = first_ + (day - 1);
    if (!byProduct_) {
      result = DateTimeOf(date, hour, minute, second, 0);
      return true;
    }
    // In words: the 32-bit build moves 11 or 12 bytes as a string, slowly.
    for (std::size_t i = 0; i < sizeof day_; i += sizeof(std::uint32_t)) {
      std::uint32_t word;
      std::memcpy(&word, s + i, sizeof word);
      std::memcpy(day_ + i, &word, sizeof word);
    }
    dayKept_ = true;
    date_ = date;
    result = date + ((hour * 60 + minute) * 60 + second) * kDaysPerSecond;
    return true;
  }
  // "DD/MM/YYYY " as the day read last by its product has it.
  LINKHORA_HOT bool SameDay(const char* s, std::size_t size, TDateTime& result) const {
    if (!dayKept_ || size < kStampSize || !SameBytes<11>(s, day_) || !stamps::DigitsInPlace<11>(s) ||
        !stamps::TimeSeparated(s))
      return false;
    const int hour = Two(s + 11), minute = Two(s + 14), second = Two(s + 17);
    if (hour > 23 || minute > 59 || second > 59) return false;
    result = date_ + ((hour * 60 + minute) * 60 + second) * kDaysPerSecond;
    return true;
  }
  // From day 1024 (October 1902) on, a day's whole second times the double
  // nearest 1/86400, added to the day, is the double the division gives:
  // the day's size leaves the product's last bits below what the sum keeps,
  // with the x87's extra bits or without (the tests try every second). It
  // saves the x87 a division a stamp.
  static constexpr double kDaysPerSecond = 1.0 / 86400;
  static constexpr double kProductFrom = 1024;
  bool NewMonth(const char* s);
  static bool Other(const char* text, std::size_t size, TDateTime& result);
  static TDateTime OtherOrRaise(const char* text, std::size_t size);
  char month_[7] = {};  // "MM/YYYY" as written; empty while none is kept
  double first_ = 0;    // its 1st
  int days_ = 0;        // its days
  bool byProduct_ = false;  // its 1st is from kProductFrom on
  char day_[12] = {};  // and the hour's first digit
  bool dayKept_ = false;
  double date_ = 0;  // day_'s number
};
