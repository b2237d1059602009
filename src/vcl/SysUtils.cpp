#include "vcl/SysUtils.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>

// ---------------------------------------------------------------- exceptions

namespace {
// The box's first line, in the program's own words: the file, and the code
// for whoever is asked for help. The system's words go on the second.
std::string InOutMessage(long code, const std::string& fileName) {
  if (fileName.empty()) return Format("N\xE3o foi poss\xEDvel acessar um arquivo (erro %ld).", code);
  return "N\xE3o foi poss\xEDvel acessar o arquivo " + fileName + Format(" (erro %ld).", code);
}

// 100 to 106 are the text-file layer's own codes, which the system has no
// words for.
bool OwnCode(long code) { return code >= 100 && code <= 106; }
std::string OwnWords(long code) {
  switch (code) {
    case 100: return "Leitura al\xE9m do fim do arquivo.";
    case 101: return "Disco cheio.";
    case 102: return "Arquivo sem nome.";
    case 103: return "Arquivo n\xE3o aberto.";
    case 104: return "Arquivo n\xE3o aberto para leitura.";
    case 105: return "Arquivo n\xE3o aberto para grava\xE7\xE3o.";
    default: return "Entrada num\xE9rica inv\xE1lida.";
  }
}
}  // namespace

EInOutError::EInOutError(long errorCode, std::string fileName)
    : Exception(InOutMessage(errorCode, fileName)), ErrorCode(errorCode), FileName(std::move(fileName)) {}

std::string EInOutError::Detail() const {
  if (OwnCode(ErrorCode)) return OwnWords(ErrorCode);
  return ErrorCode > 0 ? SysErrorMessage(ErrorCode) : std::string();
}

std::string SysErrorMessage(long code) {
  char buffer[512] = {};
  std::uint32_t n = winapi::System().FormatMessageA(static_cast<std::uint32_t>(code), buffer, sizeof buffer);
  // Keeps the length inside the buffer whatever count comes back, with the last byte left as the
  // terminating zero.
  if (n >= sizeof buffer) n = sizeof buffer - 1;
  std::string text(buffer, n);
  text = text.substr(0, text.find('\0'));
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // The first pass only measures. It uses up the copy, since a va_list cannot be walked twice, and
  // leaves args for the second pass.
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    // One byte more than the text, because vsnprintf also writes a terminating zero; the second
    // resize drops it again. A formatting error (n below 0) or an empty result skips this and
    // returns empty text.
    out.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<std::size_t>(n));
  }
  va_end(args);
  return out;
}

// ---------------------------------------------------------------- dates

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

namespace {
constexpr double kMSecsPerDay = 86400000.0;


// Days from 1 January of year 1 (proleptic Gregorian), as a whole count.
long long DaysFromCivil(int y, int m, int d) {
  // Years are counted from March, so January and February belong to the year before and the leap
  // day comes last, where it shifts no later month. For 30 December 1899: era 4, yoe 299, doy 304,
  // doe 109511, and 4 * 146097 + 109511 - 719468 = -25569.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;  // days since 1970-01-01
}
// Day 0 of TDateTime as a 1970-based count, -25569; subtracted when encoding and added back when
// decoding.
const long long kEpoch1899 = DaysFromCivil(1899, 12, 30);

// The inverse of DaysFromCivil: splits the count into 400-year eras of 146097 days, then into a
// March-based year, day and month, and turns January and February back into the following calendar
// year.
void CivilFromDays(long long z, int& y, int& m, int& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  // Takes out the leap days passed so far before dividing by 365; a plain division would slip into
  // the next year near the end of a long era.
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

class TSystemClock : public IClock {
 public:
  TDateTime Now() override {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    // The C library counts years from 1900 and months from 0. A leap second can arrive as 60,
    // which EncodeDateTime would refuse with an exception, so it is held at 59.
    return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                          tm.tm_sec > 59 ? 59 : tm.tm_sec);
  }
};

TSystemClock systemClock;
IClock* clock_ = nullptr;
}  // namespace

IClock& SystemClock() { return systemClock; }
IClock* CurrentClock() { return clock_ != nullptr ? clock_ : &systemClock; }
IClock* SetClock(IClock* clock) {
  IClock* previous = clock_;
  clock_ = clock;
  return previous;
}
TDateTime Now() { return CurrentClock()->Now(); }
std::uint32_t TickCount() { return CurrentClock()->TickCount(); }
std::uint32_t IClock::TickCount() { return winapi::System().GetTickCount(); }

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec,
                       TDateTime& result) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59 || msec < 0 || msec > 999)
    return false;
  result = DateTimeOf(static_cast<double>(DaysFromCivil(year, month, day) - kEpoch1899), hour, minute, second, msec);
  return true;
}

// Out of line, so that every caller gets the same roundings (the x87 keeps
// extra bits wherever the compiler chooses).
TDateTime DateTimeOf(double date, int hour, int minute, int second, int msec) {
  // The milliseconds are a whole number below 2^27: counted in an int, they
  // are the same double as counted in doubles, in one conversion.
  const double time = static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + msec) / kMSecsPerDay;
  // Before 1899-12-30 the fraction counts the other way, as the format has it.
  return date >= 0 ? date + time : date - time;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
  TDateTime result;
  if (!TryEncodeDateTime(year, month, day, hour, minute, second, msec, result))
    throw EConvertError("Invalid argument to date encode");
  return result;
}

TDateTime EncodeDate(int year, int month, int day) { return EncodeDateTime(year, month, day, 0, 0, 0, 0); }

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  TDateTime result;
  // Encodes on day 0, so the result is the bare fraction: 18:00 gives 0.75.
  if (!TryEncodeDateTime(1899, 12, 30, hour, minute, second, msec, result))
    throw EConvertError("Invalid argument to time encode");
  return result;
}

TDateTimeParts DecodeDateTime(TDateTime value) {
  // Whole milliseconds, rounded once, so 23:59:59.9996 becomes the next day.
  double days = std::floor(value);
  long long ms = std::llround(std::fabs(value - days) * kMSecsPerDay);
  // Floor would put -1.25 on day -2 with 18 hours; ceil gives day -1 and a fraction of 0.25, which
  // is 06:00 as encoded.
  if (value < 0 && value != days) {
    // Negative values keep the time as a positive fraction after the date.
    days = std::ceil(value);
    ms = std::llround(std::fabs(value - days) * kMSecsPerDay);
  }
  // Rounding can reach a full 86400000 ms, which would decode as hour 24; the day is carried
  // instead.
  if (ms >= static_cast<long long>(kMSecsPerDay)) {
    ms -= static_cast<long long>(kMSecsPerDay);
    days += 1;
  }
  TDateTimeParts p{};
  CivilFromDays(static_cast<long long>(days) + kEpoch1899, p.Year, p.Month, p.Day);
  p.Hour = static_cast<int>(ms / 3600000);
  p.Minute = static_cast<int>(ms / 60000 % 60);
  p.Second = static_cast<int>(ms / 1000 % 60);
  p.MSec = static_cast<int>(ms % 1000);
  return p;
}

// ---------------------------------------------------------------- regional settings

TFormatSettings FormatSettings;

namespace {
unsigned char FoldCase(unsigned char c) {
  // Windows-1252 letters: ASCII, Latin-1 accented, and the few in 0x80-0x9F.
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  // Capitals lie 32 below their small letters here. 0xF7 is the division sign, not a letter, and
  // stays as it is.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  if (c == 0x9A || c == 0x9C || c == 0x9E) return static_cast<unsigned char>(c - 16);
  // The capital of 0xFF lies outside Latin-1, so neither offset fits it.
  if (c == 0xFF) return 0x9F;
  return c;
}

class TDefaultRegionalSettings : public IRegionalSettings {
 public:
  TFormatSettings Read() override { return TFormatSettings{}; }
  int CompareText(const std::string& a, const std::string& b) override {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
      const int ca = FoldCase(static_cast<unsigned char>(a[i]));
      const int cb = FoldCase(static_cast<unsigned char>(b[i]));
      if (ca != cb) return ca - cb;
    }
    // When the common part is equal the shorter text sorts first: "ab" comes before "ABC".
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
  }
};

TDefaultRegionalSettings defaultSettings;
IRegionalSettings* regional_ = nullptr;
IRegionalSettings& Regional() { return regional_ != nullptr ? *regional_ : defaultSettings; }
}  // namespace

IRegionalSettings* SetRegionalSettings(IRegionalSettings* settings) {
  IRegionalSettings* previous = regional_;
  regional_ = settings;
  return previous;
}

void LoadRegionalSettings() { FormatSettings = Regional().Read(); }

int AnsiCompareText(const std::string& a, const std::string& b) { return Regional().CompareText(a, b); }

// ---------------------------------------------------------------- formats

namespace {
// The width is a minimum, padded with zeros: 7 gives "07" at width 2 and "7" at width 1, while
// 2024 is never cut.
void AppendNumber(std::string& out, int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  out += buf;
}
}  // namespace

std::string FormatDateTime(const std::string& pattern, TDateTime value) {
  const TDateTimeParts p = DecodeDateTime(value);
  std::string out;
  // Decides whether "m" means minutes or the month. Separators and literals leave it set, so
  // "hh:mm" gives minutes; any other field clears it, so the "mm" in "dd/mm" is the month.
  bool lastWasHour = false;
  for (std::size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    // A run is the same letter repeated in either case, and its length picks the form: "d" gives
    // 5, "dd" gives 05, "yy" gives 24 and "yyyy" gives 2024.
    std::size_t run = 1;
    while (i + run < pattern.size() &&
           (pattern[i + run] == c || pattern[i + run] == (lower == c ? c - 32 : lower)))
      ++run;
    switch (lower) {
      case 'd': AppendNumber(out, p.Day, run >= 2 ? 2 : 1); lastWasHour = false; break;
      case 'm':
        AppendNumber(out, lastWasHour ? p.Minute : p.Month, run >= 2 ? 2 : 1);
        lastWasHour = false;
        break;
      case 'y': AppendNumber(out, run >= 3 ? p.Year : p.Year % 100, run >= 3 ? 4 : 2); lastWasHour = false; break;
      case 'h': AppendNumber(out, p.Hour, run >= 2 ? 2 : 1); lastWasHour = true; break;
      case 'n': AppendNumber(out, p.Minute, run >= 2 ? 2 : 1); lastWasHour = false; break;
      case 's': AppendNumber(out, p.Second, run >= 2 ? 2 : 1); lastWasHour = false; break;
      case '/': out.append(run, FormatSettings.DateSeparator); break;
      case ':': out.append(run, FormatSettings.TimeSeparator); break;
      default: out.append(run, c); break;
    }
    i += run;
  }
  return out;
}

std::string TimeStamp(TDateTime value) { return FormatDateTime("dd/mm/yyyy hh:nn:ss", value); }

namespace {
// Reads 1..maxDigits digits at pos.
bool ReadDigits(const std::string& s, std::size_t& pos, int maxDigits, int& value, int& count) {
  // count tells the caller how many digits were read, which the value cannot: "07" and "7" are
  // both 7. Digits beyond maxDigits stay at pos for the next check to refuse.
  value = 0;
  count = 0;
  while (pos < s.size() && count < maxDigits && s[pos] >= '0' && s[pos] <= '9') {
    value = value * 10 + (s[pos] - '0');
    ++pos;
    ++count;
  }
  return count > 0;
}
}  // namespace

bool TryStrToDateTime(const std::string& text, TDateTime& result) {
  const char ds = FormatSettings.DateSeparator;
  const char ts = FormatSettings.TimeSeparator;
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  int day, month, year, hour = 0, minute = 0, second = 0, n;
  if (!ReadDigits(text, pos, 2, day, n) || pos >= text.size() || text[pos++] != ds) return false;
  if (!ReadDigits(text, pos, 2, month, n) || pos >= text.size() || text[pos++] != ds) return false;
  // ReadDigits stops after four digits, so a fifth is left behind and fails the test for a blank
  // below.
  if (!ReadDigits(text, pos, 4, year, n) || n == 3) return false;
  // Short years fall in 1950 to 2049: 49 becomes 2049 and 50 becomes 1950.
  if (n <= 2) year += year < 50 ? 2000 : 1900;
  const std::size_t afterDate = pos;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  // A date alone is accepted and means midnight. With a time, hours and minutes are required and
  // seconds may be left out; only blanks may follow.
  if (pos < text.size()) {
    if (pos == afterDate) return false;  // the time must be set apart by a blank
    if (!ReadDigits(text, pos, 2, hour, n) || pos >= text.size() || text[pos++] != ts) return false;
    if (!ReadDigits(text, pos, 2, minute, n)) return false;
    if (pos < text.size() && text[pos] == ts) {
      ++pos;
      if (!ReadDigits(text, pos, 2, second, n)) return false;
    }
    while (pos < text.size() && text[pos] == ' ') ++pos;
    if (pos != text.size()) return false;
  }
  // Ranges are checked here and not while reading, so "31/02/2024" passes the digits and fails at
  // this point.
  return TryEncodeDateTime(year, month, day, hour, minute, second, 0, result);
}

TDateTime StrToDateTime(const std::string& text) {
  TDateTime result;
  if (!TryStrToDateTime(text, result))
    throw EConvertError("'" + text + "' is not a valid date and time");
  return result;
}

namespace {
// Rounds half away from zero and groups the digits by three.
std::string GroupedWhole(double value, char separator) {
  const double rounded = std::round(value);
  // The largest finite double has 309 digits before the point, so the buffer holds any value;
  // callers turn away infinities and NaN first.
  char digits[400];
  std::snprintf(digits, sizeof digits, "%.0f", std::fabs(rounded));
  const std::string d = digits;
  std::string out;
  if (rounded < 0) out += '-';
  for (std::size_t i = 0; i < d.size(); ++i) {
    // A separator goes in wherever a multiple of three digits remains: for 1234567 that is before
    // the 2 (6 left) and before the 5 (3 left), giving "1,234,567".
    if (i > 0 && (d.size() - i) % 3 == 0 && separator != '\0') out += separator;
    out += d[i];
  }
  return out;
}
}  // namespace

std::string FormatFloatThousands(double value) {
  if (!std::isfinite(value)) return value != value ? "NAN" : value > 0 ? "INF" : "-INF";
  // Tested after rounding, so 0.4 and -0.4 both count as zero and no "-0" can come out.
  if (std::round(value) == 0) return "";
  const char sep = FormatSettings.ThousandSeparator != '\0' ? FormatSettings.ThousandSeparator : ',';
  return GroupedWhole(value, sep);
}

std::string FormatNumber(double value) {
  if (!std::isfinite(value)) return value != value ? "NAN" : value > 0 ? "INF" : "-INF";
  if (std::round(value) == 0) return "0";
  return GroupedWhole(value, FormatSettings.ThousandSeparator);
}

// ---------------------------------------------------------------- files

bool FileExists(const std::string& name) { return winapi::Files().Exists(name); }

std::string WindowsProgram(const std::string& exe) {
  char dir[261] = {};
  const std::uint32_t n = winapi::System().GetWindowsDirectoryA(dir, 260);
  // 0 means failure, and more than 260 means the path did not fit and the buffer holds no usable
  // text.
  if (n == 0 || n > 260) return exe;
  std::string path(dir, n);
  if (path.back() != '\\') path += '\\';
  return "\"" + path + exe + "\"";
}

bool DeleteFile(const std::string& name) { return winapi::Files().Delete(name) == winapi::kErrorSuccess; }

TTextFile::~TTextFile() {
  // The result of closing is ignored, because a destructor must not raise. Call CloseFile to learn
  // of a failure.
  if (handle_ != 0) winapi::Files().Close(handle_);
}

void TTextFile::AssignFile(const std::string& name) { name_ = name; }

void TTextFile::Open(winapi::FileOpen mode) {
  // A file still open is closed first. If opening the new one then fails, handle_ is 0 and the
  // object counts as closed.
  if (handle_ != 0) CloseFile();
  winapi::HFile h = 0;
  const long rc = winapi::Files().Open(name_, mode, &h);
  if (rc != winapi::kErrorSuccess) throw EInOutError(rc, name_);
  handle_ = h;
  writing_ = mode != winapi::FileOpen::Read;
  buffer_.clear();
  pos_ = 0;
  atEnd_ = false;
}

void TTextFile::Rewrite() { Open(winapi::FileOpen::Rewrite); }
void TTextFile::Create() { Open(winapi::FileOpen::Create); }
void TTextFile::Append() { Open(winapi::FileOpen::Append); }
void TTextFile::Reset() { Open(winapi::FileOpen::Read); }

void TTextFile::Write(const std::string& text) {
  if (handle_ == 0) throw EInOutError(103, name_);
  if (!writing_) throw EInOutError(105, name_);
  const long rc = winapi::Files().Write(handle_, text.data(), text.size());
  if (rc != winapi::kErrorSuccess) throw EInOutError(rc, name_);
}

// One write per line: a failure leaves the lines before it whole.
void TTextFile::WriteLn(const std::string& line) { Write(line + "\r\n"); }

bool TTextFile::Fill() {
  if (atEnd_) return false;
  // Reads more only when the buffer is used up, so calling it repeatedly loses nothing. Once a
  // read brings no bytes, atEnd_ keeps it at false until the file is opened again.
  if (pos_ < buffer_.size()) return true;
  char chunk[4096];
  std::size_t got = 0;
  const long rc = winapi::Files().Read(handle_, chunk, sizeof chunk, &got);
  if (rc != winapi::kErrorSuccess) throw EInOutError(rc, name_);
  buffer_.assign(chunk, got);
  pos_ = 0;
  if (got == 0) atEnd_ = true;
  return got > 0;
}

std::string TTextFile::ReadLn() {
  if (handle_ == 0) throw EInOutError(103, name_);
  if (writing_) throw EInOutError(104, name_);
  std::string line;
  // The line is the text up to CR or LF; then everything through the LF is
  // passed over.
  while (Fill()) {
    const std::size_t end = buffer_.find_first_of("\r\n", pos_);
    if (end == std::string::npos) {
      line.append(buffer_, pos_, std::string::npos);
      pos_ = buffer_.size();
      continue;
    }
    line.append(buffer_, pos_, end - pos_);
    pos_ = end;
    break;
  }
  // Runs through Fill as well, so a CR at the end of one chunk and its LF at the start of the next
  // still count as a single line end.
  while (Fill()) {
    const std::size_t lf = buffer_.find('\n', pos_);
    if (lf != std::string::npos) {
      pos_ = lf + 1;
      break;
    }
    pos_ = buffer_.size();
  }
  return line;
}

bool TTextFile::Eof() {
  if (handle_ == 0) throw EInOutError(103, name_);
  if (writing_) return true;
  // Looks ahead by filling the buffer, so it may read from the disk and raise like ReadLn; the
  // bytes stay there for the next ReadLn.
  return !Fill();
}

void TTextFile::Flush() {
  if (handle_ == 0) throw EInOutError(103, name_);
  const long rc = winapi::Files().Flush(handle_);
  if (rc != winapi::kErrorSuccess) throw EInOutError(rc, name_);
}

bool TTextFile::Truncate(std::uint64_t size) {
  if (handle_ == 0 || !writing_) return false;
  return winapi::Files().Truncate(handle_, size) == winapi::kErrorSuccess;
}

void TTextFile::CloseFile() {
  if (handle_ == 0) throw EInOutError(103, name_);
  const winapi::HFile h = handle_;
  // Cleared before the result is known, so that after a failed close the destructor does not close
  // the handle a second time.
  handle_ = 0;
  const long rc = winapi::Files().Close(h);
  if (rc != winapi::kErrorSuccess) throw EInOutError(rc, name_);
}

std::string ReplacementOf(const std::string& name) { return name + ".tmp"; }

void ReplaceFileAtomically(const std::string& name, const std::vector<std::string>& lines) {
  std::string text;
  // The last line gets its CR LF too, and an empty list gives an empty file.
  for (const std::string& line : lines) text += line + "\r\n";
  ReplaceFileText(name, text);
}

void ReplaceFileText(const std::string& name, const std::string& text) {
  ReplaceFileWith(name, [&text](TTextFile& f) { f.Write(text); });
}

void ReplaceFileWith(const std::string& name, const std::function<void(TTextFile&)>& write) {
  const std::string temp = ReplacementOf(name);
  {
    TTextFile f;
    f.AssignFile(temp);
    // Nothing half written stays behind; the first failure is the one to report.
    auto discard = [&f, &temp] {
      try {
        if (f.IsOpen()) f.CloseFile();
      } catch (const EInOutError&) {
      }
      DeleteFile(temp);
    };
    try {
      f.Rewrite();
      write(f);
      f.Flush();
      f.CloseFile();
    } catch (const EInOutError& e) {
      discard();
      if (e.FileName == temp) throw EInOutError(e.ErrorCode, name);  // the user knows the file, not its temporary twin
      throw;
    } catch (...) {
      discard();
      throw;
    }
  }
  const long rc = winapi::Files().Rename(temp, name);
  if (rc != winapi::kErrorSuccess) {
    DeleteFile(temp);
    throw EInOutError(rc, name);
  }
}
