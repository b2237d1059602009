#include "log/MonthLog.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// "Conectado" with a capital C stands in connect lines only; a disconnect
// line holds it with a small c inside "Desconectado".
TSessionLineKind ClassifyOther(std::string_view line) {
  if (line.find("Desconectado") != std::string_view::npos) return TSessionLineKind::Disconnect;
  if (line.find("Conectado") != std::string_view::npos) return TSessionLineKind::Connect;
  return TSessionLineKind::None;
}

// A line of `size` bytes at p of a shape the program writes (the stamp
// unchecked), or None: told without a search.
inline TSessionLineKind WrittenKind(const char* p, std::size_t size) {
  if (size == 31 && std::memcmp(p + 19, " - Conectado", 12) == 0) return TSessionLineKind::Connect;
  if (size == 34 && std::memcmp(p + 19, " - Desconectado", 15) == 0) return TSessionLineKind::Disconnect;
  return TSessionLineKind::None;
}

inline TSessionLineKind Classify(std::string_view line) {
  const TSessionLineKind kind = WrittenKind(line.data(), line.size());
  return kind != TSessionLineKind::None ? kind : ClassifyOther(line);
}

// The first 19 characters of a line, copied in place, a whole stamp in one
// fixed-size copy: a copy of a varying length, made byte by byte, stalled the
// reads of the stamp right after it.
void SetStamp(TStamp& stamp, std::string_view line) {
  if (line.size() >= 19) {
    std::memcpy(stamp.text.data(), line.data(), 19);
    stamp.text[19] = '\0';
    stamp.size = 19;
  } else {
    stamp.text.fill('\0');
    std::memcpy(stamp.text.data(), line.data(), line.size());
    stamp.size = line.size();
  }
}

// The line breaks (CR or LF) of one block, found in order.
#if defined(__SSE2__)
// A mask of the breaks in each 64 bytes, handed out a bit at a time: a
// search per line, even 16 bytes a step, was most of the totals' time.
// The block's buffer is a whole number of 64-byte steps long, so the last
// step reads inside it; bytes past the block's end are masked off.
class TBreaks {
 public:
  TBreaks(const char* data, std::size_t size) : data_(data), size_(size) {}

  // The first break at or after pos, or the block's size; pos never goes
  // back. Each break is a bit taken off the mask, so finding a line's end
  // does not wait on where the line before it ended.
  std::size_t From(std::size_t pos) {
    if (pos - base_ >= 64) {  // lines taken whole went past the step at hand
      base_ = pos & ~std::size_t{63};
      mask_ = Load(base_);
    }
    for (;;) {
      while (mask_ == 0) {
        base_ += 64;
        if (base_ >= size_) return size_;
        mask_ = Load(base_);
      }
      const std::size_t at = base_ + static_cast<std::size_t>(__builtin_ctzll(mask_));
      mask_ &= mask_ - 1;
      if (at >= pos) return at;
    }
  }

  // The LF right after a line's CR is passed over: in the step at hand it
  // is the lowest break left; in the next one, none is left in this one.
  void PassLf() { mask_ &= mask_ - 1; }

 private:
  std::uint64_t Load(std::size_t base) const {
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    std::uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data_ + base + 16 * i));
      const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
      mask |= static_cast<std::uint64_t>(static_cast<unsigned>(hits)) << (16 * i);
    }
    if (size_ - base < 64) mask &= (std::uint64_t{1} << (size_ - base)) - 1;
    return mask;
  }

  const char* data_;
  std::size_t size_;
  std::size_t base_ = ~std::size_t{63};  // the first step is at 0
  std::uint64_t mask_ = 0;
};
#else
// Processors before SSE2 (the Windows 9x machines).
class TBreaks {
 public:
  TBreaks(const char* data, std::size_t size) : data_(data), size_(size) {}

  std::size_t From(std::size_t pos) const {
    const std::size_t n = size_ - pos;
    const char* p = data_ + pos;
    const void* lf = std::memchr(p, '\n', n);
    const std::size_t m = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - p) : n;
    const void* cr = std::memchr(p, '\r', m);
    return pos + (cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - p) : m);
  }

  void PassLf() const {}

 private:
  const char* data_;
  std::size_t size_;
};
#endif

// Reads a file through the file seam in large blocks and hands over its
// lines as ReadLn splits them: a line ends at CR or LF, and everything up to
// and through the next LF is passed over. A UTF-8 byte-order mark that an
// editor put in front of the first line is passed over too.
enum class TMissing { Raises, ReadsEmpty };

// Returns false, having read nothing, for a file that is not there when
// `missing` allows it.
// Hands a line on; a handler that answers bool stops the reading with false.
template <class F>
bool Deliver(F& onLine, std::string_view line) {
  if constexpr (std::is_same_v<std::invoke_result_t<F&, std::string_view>, bool>) {
    return onLine(line);
  } else {
    onLine(line);
    return true;
  }
}

template <class F>
bool ScanLines(const std::string& fileName, TMissing missing, F&& onLine) {
  winapi::HFile file = 0;
  const long rc = winapi::Files().Open(fileName, winapi::FileOpen::Read, &file);
  if (missing == TMissing::ReadsEmpty && (rc == winapi::kErrorFileNotFound || rc == winapi::kErrorPathNotFound))
    return false;
  if (rc != winapi::kErrorSuccess) throw EInOutError(rc, fileName);
  struct TCloser {
    winapi::HFile file;
    bool closed = false;
    ~TCloser() {
      if (!closed) winapi::Files().Close(file);
    }
  } closer{file};

  static constexpr std::size_t kBlock = 64 * 1024;  // whole 64-byte steps for TBreaks
  std::string block(kBlock, '\0');
  std::string carry;
  bool skipping = false;  // passing over the rest of a line ended by CR
  bool first = true;
  bool stopped = false;
  while (!stopped) {
    std::size_t got = 0;
    const long readRc = winapi::Files().Read(file, block.data(), kBlock, &got);
    if (readRc != winapi::kErrorSuccess) throw EInOutError(readRc, fileName);
    if (got == 0) break;
    const char* data = block.data();
    TBreaks breaks(data, got);
    std::size_t pos = 0;
    if (first) {
      first = false;
      if (StartsWithByteOrderMark(std::string_view(data, got))) pos = kByteOrderMark.size();
    }
    if (skipping) {  // only ever at a block's start
      const void* lf = std::memchr(data + pos, '\n', got - pos);
      if (lf == nullptr) continue;
      pos = static_cast<std::size_t>(static_cast<const char*>(lf) - data) + 1;
      skipping = false;
    }
    while (pos < got) {
      if constexpr (requires { onLine.TakeWhole(data, got); }) {
        if (carry.empty()) {
          const std::size_t taken = onLine.TakeWhole(data + pos, got - pos);
          if (taken != 0) {
            pos += taken;
            continue;
          }
        }
      }
      const std::size_t end = breaks.From(pos);
      if (end == got) {  // the line goes on in the next block
        carry.append(data + pos, got - pos);
        break;
      }
      std::size_t next = end + 1;  // where the next line starts
      if (data[end] == '\r') {
        if (next < got && data[next] == '\n') {
          breaks.PassLf();
          next = end + 2;
        } else {
          const void* lf = std::memchr(data + next, '\n', got - next);
          if (lf != nullptr) {
            next = static_cast<std::size_t>(static_cast<const char*>(lf) - data) + 1;
          } else {
            next = got;
            skipping = true;  // a CR with its LF still to come
          }
        }
      }
      bool more = true;
      if (carry.empty()) {
        more = Deliver(onLine, std::string_view(data + pos, end - pos));
      } else {
        carry.append(data + pos, end - pos);
        more = Deliver(onLine, std::string_view(carry));
        carry.clear();
      }
      if (!more) {
        stopped = true;
        break;
      }
      pos = next;
    }
  }
  if (!stopped && !carry.empty()) Deliver(onLine, std::string_view(carry));
  closer.closed = true;
  const long closeRc = winapi::Files().Close(file);
  if (closeRc != winapi::kErrorSuccess) throw EInOutError(closeRc, fileName);
  return true;
}

int Two(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

}  // namespace

TSessionLineKind SessionLineKind(std::string_view line) { return Classify(line); }

// ---------------------------------------------------------------- stamps

namespace {

// Reads the stamps of one log. A stamp of the usual shape, with the
// separators in force, is read here; any other goes to StrToDateTime: same
// result, same error. The 1st of the month last read is kept, so a stamp of
// the same month costs its digits and the time of day.
class TStampReader {
 public:
  TStampReader() {
    // The shape as three words (bytes 0-7, 8-15, 11-18): the characters it
    // holds, and what takes a byte that differs from them by more than it
    // may (9 for a digit, 0 for any other) up to the top bit.
    char shape[20] = "00/00/0000 00:00:00";
    char over[20];
    for (int i = 0; i < 20; ++i) over[i] = shape[i] == '0' ? 0x76 : 0x7F;
    shape[2] = shape[5] = FormatSettings.DateSeparator;  // a separator is matched whole, a digit one too
    shape[13] = shape[16] = FormatSettings.TimeSeparator;
    for (char c : {FormatSettings.DateSeparator, FormatSettings.TimeSeparator})
      if (c == '\r' || c == '\n') breakFree_ = false;
    for (int w = 0; w < 3; ++w) {
      std::memcpy(&shape_[w], shape + kWords[w], 8);
      std::memcpy(&over_[w], over + kWords[w], 8);
    }
  }

  bool TryRead(const char* text, std::size_t size, TDateTime& result) {
    const std::size_t n = std::min<std::size_t>(size, 19);
    if (Fast(text, n, result)) return true;
    return TryStrToDateTime(std::string(text, n), result);
  }

  TDateTime Read(const char* text, std::size_t size) {
    const std::size_t n = std::min<std::size_t>(size, 19);
    TDateTime result;
    if (Fast(text, n, result)) return result;
    return StrToDateTime(std::string(text, n));
  }

  // Whether a stamp of the shape can hold no CR or LF.
  bool SeparatorsAreNotBreaks() const { return breakFree_; }

  // Whether the 19 characters at s have the shape, a word at a time: past
  // the shape's characters, a place of a digit holds 0 to 9, any other 0.
  // A byte past that gets its top bit from the sum or has it already; what
  // it carries into the next byte changes no answer.
  bool Shaped(const char* s) const {
    constexpr std::uint64_t kTops = 0x8080808080808080u;
    std::uint64_t bad = 0;
    for (int w = 0; w < 3; ++w) {
      std::uint64_t word;
      std::memcpy(&word, s + kWords[w], 8);
      const std::uint64_t past = word ^ shape_[w];
      bad |= (past + over_[w]) | past;
    }
    return (bad & kTops) == 0;
  }

 private:
  static constexpr int kWords[3] = {0, 8, 11};

  // "DD/MM/YYYY HH:MM:SS".
  bool Fast(const char* s, std::size_t n, TDateTime& result) {
    return n == 19 && Shaped(s) && ReadShaped(s, result);
  }

 public:
  // A stamp known to have the shape.
  [[gnu::always_inline]] bool ReadShaped(const char* s, TDateTime& result) {
#if FLT_EVAL_METHOD != 0
    // Doubles with extra precision (the x87): the conversion's own
    // arithmetic, whose roundings code of ours could not be held to.
    return TryEncodeDateTime(Two(s + 6) * 100 + Two(s + 8), Two(s + 3), Two(s), Two(s + 11), Two(s + 14), Two(s + 17),
                             0, result);
#else
    std::uint64_t month;  // "MM/YYYY "
    std::memcpy(&month, s + 3, sizeof month);
    if (month != month_) {
      const TMonth m{Two(s + 6) * 100 + Two(s + 8), Two(s + 3)};
      month_ = 0;
      if (!TryEncodeDateTime(m.Year, m.Month, 1, 0, 0, 0, 0, first_)) return false;
      days_ = DaysIn(m);
      month_ = month;
    }
    // "HH:MM:SS" as one word, its digits' values in place of their bytes,
    // the separators' taken out: ten times each byte plus the next turns
    // bytes 0, 3 and 6 into the hour, the minute and the second, no byte
    // passing 99.
    static_assert(std::endian::native == std::endian::little);
    std::uint64_t clock;
    std::memcpy(&clock, s + 11, sizeof clock);
    clock &= 0x0F0F000F0F000F0Fu;
    clock = clock * 10 + (clock >> 8);
    const int hour = static_cast<int>(clock & 0xFF);
    const int minute = static_cast<int>((clock >> 24) & 0xFF);
    const int second = static_cast<int>((clock >> 48) & 0xFF);
    const int day = Two(s);
    if (day < 1 || day > days_ || hour > 23 || minute > 59 || second > 59) return false;
    // As TryEncodeDateTime has it, to the bit: whole days, and the time of
    // day as a fraction that counts away from the date before 1899-12-30.
    // Its steps in doubles are whole numbers all the way to the division,
    // so the milliseconds are counted in an int.
    const double date = first_ + (day - 1);
    const double time = static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000) / 86400000.0;
    result = date >= 0 ? date + time : date - time;
    return true;
#endif
  }

 private:
  std::uint64_t shape_[3];
  std::uint64_t over_[3];
  std::uint64_t month_ = 0;  // "MM/YYYY " as written; 0 while none is kept
  double first_ = 0;         // its 1st
  int days_ = 0;             // its days
  bool breakFree_ = true;
};

}  // namespace

bool TryReadStamp(const char* text, std::size_t size, TDateTime& result) {
  return TStampReader().TryRead(text, size, result);
}

TDateTime ReadStamp(const char* text, std::size_t size) { return TStampReader().Read(text, size); }

// ---------------------------------------------------------------- the reader

void TSessionSink::Unclosed(const TLogSession&) {}
void TSessionSink::PassedOver(int, std::string_view) {}
void TSessionSink::End(bool) {}

namespace {

// Pairs the lines as they come and hands each session on; it holds only the
// connect line still waiting for its disconnect line. Where the sink's own
// (final) class is known, its calls are made directly; a sink that says
// kWithoutText gets its sessions without their stamps' text.
template <class Sink>
class TReader {
  static constexpr bool kText = !requires { Sink::kWithoutText; };

 public:
  TReader(TMonth month, TReadMode mode, Sink& sink) : month_(month), mode_(mode), sink_(sink) {}

  void operator()(std::string_view line) { Line(line, Classify(line), false); }

  // A line of a shape the program writes, with its CR LF, is taken whole,
  // its end not searched for: a stamp of the usual shape holds no break.
  // Returns the bytes taken, or 0 for any other line.
  std::size_t TakeWhole(const char* p, std::size_t size) {
    if (size < 36 || !stamps_.SeparatorsAreNotBreaks()) return 0;
    // Where a CR LF would end a line of either length.
    const std::size_t length = p[31] == '\r' && p[32] == '\n' ? 31 : p[34] == '\r' && p[35] == '\n' ? 34 : 0;
    const TSessionLineKind kind = WrittenKind(p, length);
    if (kind == TSessionLineKind::None || !stamps_.Shaped(p)) return 0;
    Line(std::string_view(p, length), kind, true);
    return length + 2;
  }

  // `shaped`: the line's stamp is known to have the usual shape.
  void Line(std::string_view line, TSessionLineKind kind, bool shaped) {
    ++number_;
    if (kind == TSessionLineKind::None) {
      PassOver(number_, line);
      return;
    }
    const bool leading = !seenEvent_;
    seenEvent_ = true;
    if (kind == TSessionLineKind::Connect) {
      if (pending_) Unclosed();
      openLine_ = number_;
      // Read now, apart from the pair's sum; a stamp that does not read
      // raises only once its pair counts, from its text.
      openReads_ = shaped ? stamps_.ReadShaped(line.data(), openStart_)
                          : stamps_.TryRead(line.data(), line.size(), openStart_);
      if (kText || !openReads_) SetStamp(openStamp_, line);
      if (mode_ == TReadMode::Lenient) openText_.assign(line);
      pending_ = true;
      return;
    }
    if (pending_) {
      pending_ = false;
      Close(line, shaped);
    } else if (leading) {
      FromMonthStart(line);
    } else {
      PassOver(number_, line);  // a disconnect line with no session to close
    }
  }

  // The line whose stamp a pair that counts could not read: its connect
  // line's when that did not read, else the one read last.
  int LineAtFault() const { return openReads_ ? number_ : openLine_; }

  void Finish() {
    const bool endsUnclosed = pending_;
    if (pending_) {
      if (openReads_ && ClosedInNextMonth())
        ToMonthEnd();
      else
        Unclosed();
    }
    sink_.End(endsUnclosed);
  }

 private:
  void PassOver(int number, std::string_view line) {
    if (!line.empty()) sink_.PassedOver(number, line);
  }

  void Add(TLogSession& s) {
    s.Counts = true;
    s.HasStart = s.HasEnd = true;
    // A closing stamp before the opening one (the clock set back) adds nothing.
    s.Minutes = std::max(0.0, (s.End - s.Start) / kDaysPerMinute);
    sink_.Counted(s);
  }

  void Close(std::string_view line, bool shaped) {
    // Every field is set: clearing a fresh session for each pair cost the
    // totals a block clear per line.
    TLogSession& s = pair_;
    if constexpr (kText) {
      s.StartStamp = openStamp_;
      SetStamp(s.EndStamp, line);
    }
    s.StartLine = openLine_;
    s.EndLine = number_;
    s.FromMonthStart = false;
    s.ToMonthEnd = false;
    if (mode_ == TReadMode::Totals) {
      s.Start = openReads_ ? openStart_ : stamps_.Read(openStamp_.data(), openStamp_.size);
      if (!shaped || !stamps_.ReadShaped(line.data(), s.End)) s.End = stamps_.Read(line.data(), line.size());
    } else if (!openReads_ || !(shaped ? stamps_.ReadShaped(line.data(), s.End)
                                       : stamps_.TryRead(line.data(), line.size(), s.End))) {
      PassOver(openLine_, openText_);
      PassOver(number_, line);
      return;
    } else {
      s.Start = openStart_;
    }
    Add(s);
  }

  // The new month's log begins with the disconnect line of a session that
  // crossed the month: it counts from midnight on the 1st, but only when the
  // previous log really ends with that session's connect line.
  void FromMonthStart(std::string_view line) {
    TDateTime end;
    if (!stamps_.TryRead(line.data(), line.size(), end) || !(MonthOf(end) == month_) ||
        !LogEndsWithUnclosedConnect(MonthLogName(PreviousMonth(month_)))) {
      PassOver(number_, line);
      return;
    }
    TLogSession s;
    if constexpr (kText) SetStamp(s.EndStamp, line);
    s.EndLine = number_;
    s.FromMonthStart = true;
    s.End = end;
    s.Start = EncodeDate(month_.Year, month_.Month, 1);
    Add(s);
  }

  // The next month's log begins with the disconnect line of a session that
  // crossed the turn: this month's last connect line's session.
  bool ClosedInNextMonth() {
    const TMonth next = NextMonth(month_);
    std::string stamp;
    try {
      if (FirstSessionLine(MonthLogName(next), stamp) != TSessionLineKind::Disconnect) return false;
    } catch (const EInOutError&) {
      return false;  // a log that cannot be read now tells nothing
    }
    TDateTime end;
    return stamps_.TryRead(stamp.data(), stamp.size(), end) && MonthOf(end) == next;
  }

  // Such a session counts here up to midnight of the turn, and from there
  // in the next month.
  void ToMonthEnd() {
    TLogSession& s = pair_;
    const TMonth next = NextMonth(month_);
    s.Start = openStart_;
    s.End = EncodeDate(next.Year, next.Month, 1);
    if constexpr (kText) {
      s.StartStamp = openStamp_;
      SetStamp(s.EndStamp, TimeStamp(s.End));
    }
    s.StartLine = openLine_;
    s.EndLine = 0;
    s.FromMonthStart = false;
    s.ToMonthEnd = true;
    Add(s);
  }

  void Unclosed() {
    TLogSession s;
    if constexpr (kText) s.StartStamp = openStamp_;
    s.StartLine = openLine_;
    s.HasStart = openReads_;
    if (openReads_) s.Start = openStart_;
    sink_.Unclosed(s);
  }

  TMonth month_;
  TReadMode mode_;
  Sink& sink_;
  int number_ = 0;
  bool seenEvent_ = false;
  bool pending_ = false;
  TStampReader stamps_;
  TLogSession pair_;
  TStamp openStamp_;
  int openLine_ = 0;
  bool openReads_ = false;
  TDateTime openStart_ = 0;
  std::string openText_;  // the open connect line, to pass over in Lenient mode
};

// The totals' sink: the minutes of each pair added in turn.
class TMinutesSum final : public TSessionSink {
 public:
  static constexpr bool kWithoutText = true;
  void Counted(const TLogSession& s) override { minutes += s.Minutes; }
  double minutes = 0;
};

template <class Sink>
void ReadInto(const std::string& fileName, TMonth month, TReadMode mode, Sink& sink) {
  TReader<Sink> reader(month, mode, sink);
  try {
    ScanLines(fileName, TMissing::Raises, reader);
    reader.Finish();
  } catch (const EConvertError& e) {
    // The user is told where to look: the file and its line first, so a NUL
    // in the stamp's text cuts nothing of them off.
    throw EConvertError(fileName + ", linha " + std::to_string(reader.LineAtFault()) + ": " + e.Message());
  }
}

}  // namespace

void ReadSessions(const std::string& fileName, TMonth month, TReadMode mode, TSessionSink& sink) {
  ReadInto(fileName, month, mode, sink);
}

double MonthTotalMinutes(const std::string& fileName, TMonth month) {
  TMinutesSum sum;
  ReadInto(fileName, month, TReadMode::Totals, sum);
  return sum.minutes;
}

namespace {
class TSummarySink final : public TSessionSink {
 public:
  static constexpr bool kWithoutText = true;
  void Counted(const TLogSession& s) override {
    ++summary.Sessions;
    summary.Minutes += s.Minutes;
    summary.Longest = std::max(summary.Longest, s.End - s.Start);
  }
  void Unclosed(const TLogSession&) override { ++summary.Sessions; }
  TMonthSummary summary;
};
}  // namespace

TMonthSummary SummarizeMonth(const std::string& fileName, TMonth month) {
  TSummarySink sink;
  ReadInto(fileName, month, TReadMode::Lenient, sink);
  return sink.summary;
}

namespace {
enum : std::uint8_t {
  kCounts = 1,
  kHasStart = 2,
  kHasEnd = 4,
  kFromMonthStart = 8,
  kToMonthEnd = 16,
  kTextKept = 32,
};

// A stamp in the shape TimeStamp writes with the separators in force: read,
// it is written again to the same text.
bool WrittenAsTimeStamp(const TStamp& stamp) {
  if (stamp.size != 19) return false;
  const char* s = stamp.data();
  static constexpr int kDigits[] = {0, 1, 3, 4, 6, 7, 8, 9, 11, 12, 14, 15, 17, 18};
  for (int i : kDigits)
    if (s[i] < '0' || s[i] > '9') return false;
  const char ds = FormatSettings.DateSeparator;
  const char ts = FormatSettings.TimeSeparator;
  return s[2] == ds && s[5] == ds && s[10] == ' ' && s[13] == ts && s[16] == ts;
}

TStamp StampText(const std::string& text) {
  TStamp stamp;
  stamp.size = std::min<std::size_t>(text.size(), 19);
  std::memcpy(stamp.text.data(), text.data(), stamp.size);
  return stamp;
}
}  // namespace

class TMonthLog::TKeeper final : public TSessionSink {
 public:
  TKeeper(TMonthLog& log, TMonth month) : log_(log) {
    const int days = DaysIn(month);
    log_.perDay_.assign(static_cast<std::size_t>(days), 0.0);
    if (days > 0) {
      first_ = EncodeDate(month.Year, month.Month, 1);
      last_ = first_ + days;
    }
  }

  void Counted(const TLogSession& s) override {
    log_.minutes_ += s.Minutes;
    Keep(s);
    AddToDays(s);
  }
  void Unclosed(const TLogSession& s) override { Keep(s); }
  void End(bool endsUnclosed) override { log_.endsUnclosed_ = endsUnclosed; }

 private:
  void Keep(const TLogSession& s) {
    std::uint8_t flags = (s.Counts ? kCounts : 0) | (s.HasStart ? kHasStart : 0) | (s.HasEnd ? kHasEnd : 0) |
                         (s.FromMonthStart ? kFromMonthStart : 0) | (s.ToMonthEnd ? kToMonthEnd : 0);
    const bool startAsWritten = s.FromMonthStart || (s.HasStart && WrittenAsTimeStamp(s.StartStamp));
    const bool endAsWritten = !s.HasEnd || s.ToMonthEnd || WrittenAsTimeStamp(s.EndStamp);
    if (!startAsWritten || !endAsWritten) {
      flags |= kTextKept;
      log_.texts_[static_cast<int>(log_.rows_.size())] = {s.StartStamp, s.EndStamp};
    }
    log_.rows_.push_back(TRow{s.Start, s.End, flags});
  }

  void AddToDays(const TLogSession& s) {
    std::vector<double>& perDay = log_.perDay_;
    if (perDay.empty() || s.End <= s.Start) return;
    const double from = std::max(s.Start, first_);
    const double to = std::min(s.End, last_);
    for (double day = std::floor(from); day < to; day += 1) {
      const double a = std::max(from, day);
      const double b = std::min(to, day + 1);
      if (b <= a) continue;
      const auto index = static_cast<std::size_t>(day - first_);
      if (index < perDay.size()) perDay[index] += (b - a) / kDaysPerMinute;
    }
  }

  TMonthLog& log_;
  double first_ = 0;
  double last_ = 0;
};

TMonthLog TMonthLog::Read(const std::string& fileName, TMonth month) {
  TMonthLog log;
  TKeeper keeper(log, month);
  ReadInto(fileName, month, TReadMode::Lenient, keeper);
  return log;
}

TLogSession TMonthLog::SessionTimes(int index) const {
  TLogSession s;
  if (index < 0 || index >= SessionCount()) return s;
  const TRow& row = rows_[static_cast<std::size_t>(index)];
  s.Start = row.Start;
  s.End = row.End;
  s.Counts = (row.Flags & kCounts) != 0;
  s.HasStart = (row.Flags & kHasStart) != 0;
  s.HasEnd = (row.Flags & kHasEnd) != 0;
  s.FromMonthStart = (row.Flags & kFromMonthStart) != 0;
  s.ToMonthEnd = (row.Flags & kToMonthEnd) != 0;
  if (s.Counts) s.Minutes = std::max(0.0, (s.End - s.Start) / kDaysPerMinute);
  return s;
}

TLogSession TMonthLog::Session(int index) const {
  TLogSession s = SessionTimes(index);
  if (index < 0 || index >= SessionCount()) return s;
  if ((rows_[static_cast<std::size_t>(index)].Flags & kTextKept) != 0) {
    const auto& texts = texts_.at(index);
    s.StartStamp = texts.first;
    s.EndStamp = texts.second;
  } else {
    if (!s.FromMonthStart) s.StartStamp = StampText(TimeStamp(s.Start));
    if (s.HasEnd) s.EndStamp = StampText(TimeStamp(s.End));
  }
  return s;
}

TLogSummary SummarizeLog(const std::string& fileName, const std::string& connectStamp, const std::string& whole) {
  TLogSummary summary;
  const std::string_view want(connectStamp.data(), std::min<std::size_t>(connectStamp.size(), 19));
  summary.Exists = ScanLines(fileName, TMissing::ReadsEmpty, [&](std::string_view line) {
    if (!whole.empty() && line == whole) summary.HoldsLine = true;
    const TSessionLineKind kind = Classify(line);
    if (kind == TSessionLineKind::None) return;
    const TSessionLineKind session = kind == TSessionLineKind::Connect ? TSessionLineKind::Connect : TSessionLineKind::Disconnect;
    if (summary.First == TSessionLineKind::None) summary.First = session;
    summary.Last = session;
    summary.LastStamp.assign(line.substr(0, 19));
    if (!want.empty() && kind == TSessionLineKind::Connect && line.substr(0, 19) == want) summary.HoldsConnect = true;
  });
  return summary;
}

TSessionLineKind FirstSessionLine(const std::string& fileName, std::string& stamp) {
  TSessionLineKind first = TSessionLineKind::None;
  ScanLines(fileName, TMissing::ReadsEmpty, [&](std::string_view line) {
    const TSessionLineKind kind = Classify(line);
    if (kind == TSessionLineKind::None) return true;
    first = kind == TSessionLineKind::Connect ? TSessionLineKind::Connect : TSessionLineKind::Disconnect;
    stamp.assign(line.substr(0, 19));
    return false;
  });
  return first;
}
