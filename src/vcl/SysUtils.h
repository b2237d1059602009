// Exceptions, the clock, regional settings, date-time and number formats,
// files and text files.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "winapi/WinApi.h"

// ---------------------------------------------------------------- exceptions

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// A file operation failed; ErrorCode is the operating system's code (100 to
// 106: the text-file layer's own), FileName the file it was about. The
// message names the file and the code, in Portuguese.
class EInOutError : public Exception {
 public:
  explicit EInOutError(long errorCode, std::string fileName = {});
  long ErrorCode;
  std::string FileName;
  // The line under the message in the error box: the system's own words for
  // the code, in the user's language (empty where it has none).
  std::string Detail() const;
};

// The system's description of an error code in the user's language, without
// the line break it ends with; empty when the system has none.
std::string SysErrorMessage(long code);

class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

class EOutOfMemory : public Exception {
 public:
  EOutOfMemory() : Exception("Out of memory") {}
};

// printf-style formatting into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---------------------------------------------------------------- clock

// Days since 30 December 1899, the time of day as the fraction.
using TDateTime = double;

class IClock {
 public:
  virtual ~IClock() = default;
  virtual TDateTime Now() = 0;
  // Milliseconds of a clock no one sets (GetTickCount through the system
  // seam): it wraps to 0 after 49.7 days.
  virtual std::uint32_t TickCount();
};

// The local wall-clock time through the clock in force.
TDateTime Now();
std::uint32_t TickCount();
IClock* SetClock(IClock* clock);  // null restores the system clock; returns the previous
IClock* CurrentClock();
IClock& SystemClock();

TDateTime EncodeDate(int year, int month, int day);  // raises EConvertError
TDateTime EncodeTime(int hour, int minute, int second, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int msec = 0);
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                       int msec, TDateTime& result);
struct TDateTimeParts {
  int Year, Month, Day, Hour, Minute, Second, MSec;
};
TDateTimeParts DecodeDateTime(TDateTime value);

// The Gregorian calendar's: month 1..12.
bool IsLeapYear(int year);
// A whole day number and a valid time of day, as TryEncodeDateTime joins them.
TDateTime DateTimeOf(double date, int hour, int minute, int second, int msec);
int DaysInMonth(int year, int month);

// ---------------------------------------------------------------- regional settings

struct TFormatSettings {
  char DateSeparator = '/';
  char TimeSeparator = ':';
  char ThousandSeparator = ',';  // '\0' when the user's settings give none
  char DecimalSeparator = '.';
  // Between the fields of a CSV file, as the user's spreadsheet splits them.
  char ListSeparator = ',';
};

extern TFormatSettings FormatSettings;

// How the user's settings are read on this platform; the Windows back end
// installs one that asks GetLocaleInfoA.
class IRegionalSettings {
 public:
  virtual ~IRegionalSettings() = default;
  virtual TFormatSettings Read() = 0;
  // CompareStringA-like, without regard to case: <0, 0, >0.
  virtual int CompareText(const std::string& a, const std::string& b) = 0;
};
// null: built-in defaults; returns the previous.
IRegionalSettings* SetRegionalSettings(IRegionalSettings* settings);
void LoadRegionalSettings();  // refreshes FormatSettings from the settings in force

// Without regard to case, by the rules of the user's locale.
int AnsiCompareText(const std::string& a, const std::string& b);

// ---------------------------------------------------------------- formats

// Supports the patterns the program uses: "dd", "mm" (month after d, minutes
// after h), "yyyy", "hh", "nn", "ss", "/" and ":" as the regional separators,
// and literal characters.
std::string FormatDateTime(const std::string& pattern, TDateTime value);

// "DD/MM/YYYY HH:MM:SS" with the regional separators: the log's time stamp.
std::string TimeStamp(TDateTime value);

// Reads a time stamp the way TimeStamp writes it, with the regional
// separators; raises EConvertError when the text does not read.
TDateTime StrToDateTime(const std::string& text);
bool TryStrToDateTime(const std::string& text, TDateTime& result);

// The "#,###" picture: rounded half away from zero, thousands grouped with
// the regional separator (',' when there is none), "-" for negatives, and an
// empty text for a number that rounds to 0.
std::string FormatFloatThousands(double value);
// A whole number with thousands separators (18 significant digits, 0 decimals):
// "0" for zero.
std::string FormatNumber(double value);

// ---------------------------------------------------------------- files

bool FileExists(const std::string& name);
// A program of the Windows directory by its full path, quoted, so that a
// program of that name lying in the current directory is never the one
// started; the bare name when the directory is unknown.
std::string WindowsProgram(const std::string& exe);
bool DeleteFile(const std::string& name);  // false on failure, never raises

// A text file used the old way: assign a name, open it one of three ways,
// read or write lines ended by CR LF, close. Every failure raises EInOutError
// with the system's error code. The destructor closes a file left open.
class TTextFile {
 public:
  TTextFile() = default;
  ~TTextFile();
  TTextFile(const TTextFile&) = delete;
  TTextFile& operator=(const TTextFile&) = delete;

  void AssignFile(const std::string& name);
  const std::string& FileName() const { return name_; }
  void Rewrite();  // create or truncate, for writing
  void Create();   // a new file, for writing; raises when one is there
  void Append();   // existing file, for writing after its last byte
  void Reset();    // existing file, for reading
  void Write(const std::string& text);
  void WriteLn(const std::string& line);
  // Reads up to CR LF (or a lone LF); an empty line at the end of the file.
  std::string ReadLn();
  bool Eof();
  // Pushes what was written to the disk itself.
  void Flush();
  // Cuts the file back to `size` bytes, undoing a write that failed half
  // way; false where the system does not let us.
  bool Truncate(std::uint64_t size);
  void CloseFile();
  bool IsOpen() const { return handle_ != 0; }

 private:
  void Open(winapi::FileOpen mode);
  bool Fill();

  std::string name_;
  winapi::HFile handle_ = 0;
  bool writing_ = false;
  std::string buffer_;
  std::size_t pos_ = 0;
  bool atEnd_ = false;
};

// Writes lines to a file in one step: the text goes to a temporary file
// beside it, is flushed to disk, then renamed over the old file. Raises
// EInOutError.
void ReplaceFileAtomically(const std::string& name, const std::vector<std::string>& lines);
// The same with the file's whole text, byte for byte.
void ReplaceFileText(const std::string& name, const std::string& text);
// The same with what `write` puts in the open temporary file. Whatever
// `write` or the file raises leaves the old file as it was and no temporary
// behind; an EInOutError of the temporary names `name`.
void ReplaceFileWith(const std::string& name, const std::function<void(TTextFile&)>& write);
// The temporary file beside `name` that a replacement writes first.
std::string ReplacementOf(const std::string& name);
