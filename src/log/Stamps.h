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
