// The one reader of a line's time stamp. A stamp is digits at fixed places,
// "DD/MM/YYYY HH:MM:SS": whatever one-character separators were in force
// when it was written (each not a digit), it reads by its digits, so a log
// written before the regional settings changed keeps its sessions. Any other
// text reads as StrToDateTime reads it.
#pragma once

#include <cstddef>

#include "log/LogFormat.h"
#include "vcl/SysUtils.h"

// Whether the first kStampSize characters at `text` have the stamp's shape.
bool IsStampShaped(const char* text, std::size_t size);

// Reads the first kStampSize characters of `text`; false, or EConvertError
// as StrToDateTime raises it, when they hold no date and time.
bool TryReadStamp(const char* text, std::size_t size, TDateTime& result);
TDateTime ReadStamp(const char* text, std::size_t size);

// The same for the stamps of one log: the 1st of the month last read is
// kept, so a stamp of the same month costs its digits.
class TStampReader {
 public:
  bool TryRead(const char* text, std::size_t size, TDateTime& result);
  TDateTime Read(const char* text, std::size_t size);

 private:
  bool Shaped(const char* s, TDateTime& result);
  char month_[7] = {};  // "MM/YYYY" as written; empty while none is kept
  double first_ = 0;    // its 1st
  int days_ = 0;        // its days
};
