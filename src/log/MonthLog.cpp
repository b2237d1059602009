#include "log/MonthLog.h"

#include <algorithm>

#include "log/LogLines.h"
#include "log/SessionLines.h"

using loglines::ScanLines;
using loglines::TMissing;

using sessionlines::Classify;
using sessionlines::JoinNames;
using sessionlines::SearchedKind;
using sessionlines::SetNames;
using sessionlines::SetStamp;
using sessionlines::WrittenKind;

TSessionLineKind SessionLineKind(std::string_view line) { return Classify(line); }

void TSessionSink::Unclosed(const TLogSession&) {}
void TSessionSink::PassedOver(int, std::string_view) {}
void TSessionSink::End(TMonth, bool) {}
bool TSessionSink::TakesWrittenText() const { return true; }

namespace {

// Pairs the lines as they come, log after log, and hands each session on;
// it holds only the connect line still waiting for its disconnect line.
// Where the sink's own (final) class is known, its calls are made directly;
// a sink that says kWithoutText gets its sessions without their stamps' text.
template <class Sink>
class TReader {
  static constexpr bool kText = !requires { Sink::kWithoutText; };

 public:
  TReader(TReadMode mode, Sink& sink)
      : mode_(mode),
        sink_(sink),
        writtenText_(kText && (mode == TReadMode::Totals || sink.TakesWrittenText())) {}

  void Read(TMonth month) {
    // The last connect line of the log before, when this is its next month.
    carried_ = pending_ && month == NextMonth(pendingMonth_);
    if (pending_ && !carried_) ResolveByLooking();
    // The log before, when it is this month's previous one and was read whole.
    knowsPrevious_ = read_ && lastRead_ == PreviousMonth(month);
    month_ = month;
    number_ = 0;
    seenEvent_ = false;
    read_ = false;
    try {
      ScanLines(MonthLogName(month), TMissing::Raises, [this](std::string_view line) { Line(line); });
    } catch (const EConvertError& e) {
      if (carried_) EndCarried();
      pending_ = false;
      // The user is told where to look: the file and its line first, so a
      // NUL in the stamp's text cuts nothing of them off.
      throw EConvertError(MonthLogName(month) + ", linha " + std::to_string(LineAtFault()) + ": " + e.Message());
    } catch (...) {
      // A log that cannot be read tells nothing of how the session before ended.
      if (carried_) EndCarried();
      pending_ = false;
      throw;
    }
    if (carried_) EndCarried();  // no session line in this log
    read_ = true;
    lastRead_ = month;
    previousEndsOpen_ = pending_;
    if (pending_ && openReads_) {
      // Its end, and the log's, wait for how the next log begins.
      pendingMonth_ = month;
      endOwed_ = true;
      return;
    }
    // A connect line whose stamp does not read closes nowhere.
    if (pending_) Unclosed();
    pending_ = false;
    sink_.End(month, previousEndsOpen_);
  }

  void Finish() {
    if (pending_) ResolveByLooking();
  }

  // The line whose stamp a pair that counts could not read: its connect
  // line's when that did not read, else the one read last.
  int LineAtFault() const { return openReads_ ? number_ : openLine_; }

 private:
  void Line(std::string_view line) {
    ++number_;
    TSessionLineKind kind = WrittenKind(line);
    const bool written = kind != TSessionLineKind::None;
    if (!written) kind = SearchedKind(line);
    if (kind == TSessionLineKind::None) {
      PassOver(number_, line);
      return;
    }
    const bool leading = !seenEvent_;
    seenEvent_ = true;
    if (leading && carried_) {
      carried_ = false;
      TDateTime end;
      if (kind == TSessionLineKind::Disconnect && ReadsInMonth(line, month_, end)) {
        pending_ = false;
        ToMonthEnd(end, line);
        PayEnd();
        FromMonthStart(line, end, true);
        return;
      }
      EndCarried();
    }
    if (kind == TSessionLineKind::Connect) {
      if (pending_) Unclosed();
      openLine_ = number_;
      // Read now, apart from the pair's sum; a stamp that does not read
      // raises only once its pair counts, from its text.
      openReads_ = stamps_.TryRead(line.data(), line.size(), openStart_);
      if constexpr (kText) openAsWritten_ = mode_ == TReadMode::Lenient && openReads_ && shape_.Holds(line);
      if (kText || !openReads_ || mode_ == TReadMode::Lenient) SetStamp(openStamp_, line);
      // A line as the program writes it is its stamp and the suffix again.
      openWritten_ = written;
      if (mode_ == TReadMode::Lenient && !written) openText_.assign(line);
      if constexpr (kText) SetNames(openNames_, line, kConnectLineSize);
      pending_ = true;
      return;
    }
    if (pending_) {
      pending_ = false;
      Close(line);
    } else if (leading) {
      TDateTime end;
      if (ReadsInMonth(line, month_, end) && PreviousEndsOpen())
        FromMonthStart(line, end, false);
      else
        PassOver(number_, line);
    } else {
      PassOver(number_, line);  // a disconnect line with no session to close
    }
  }

  bool ReadsInMonth(std::string_view line, TMonth month, TDateTime& when) {
    return stamps_.TryRead(line.data(), line.size(), when) && MonthOf(when) == month;
  }

  void PassOver(int number, std::string_view line) {
    if (!line.empty()) sink_.PassedOver(number, line);
  }

  LINKHORA_HOT void Add(TLogSession& s) {
    s.Counts = true;
    s.HasStart = s.HasEnd = true;
    CountMinutes(s);
    sink_.Counted(s);
  }

  // Every field a pair sets is set: a fresh session for each pair cost the
  // totals a clear per line.
  LINKHORA_HOT TLogSession& Fresh(TMonth month) {
    TLogSession& s = pair_;
    s.Month = month;
    s.FromMonthStart = s.ToMonthEnd = s.SecondPart = false;
    return s;
  }

  void Close(std::string_view line) {
    TLogSession& s = Fresh(month_);
    if constexpr (kText) JoinNames(s.Names, openNames_, line);
    s.StartLine = openLine_;
    s.EndLine = number_;
    if (mode_ == TReadMode::Totals) {
      s.Start = openReads_ ? openStart_ : stamps_.Read(openStamp_.data(), openStamp_.size);
      s.End = stamps_.Read(line.data(), line.size());
    } else if (!openReads_ || !stamps_.TryRead(line.data(), line.size(), s.End)) {
      PassOver(openLine_, openWritten_ ? std::string(openStamp_.view()) + kConnectSuffix : openText_);
      PassOver(number_, line);
      return;
    } else {
      s.Start = openStart_;
    }
    if constexpr (kText) {
      s.StartWritten = openAsWritten_;
      s.EndWritten = mode_ == TReadMode::Lenient && shape_.Holds(line);
      if (writtenText_ || !s.StartWritten || !s.EndWritten) {
        s.StartStamp = openStamp_;
        SetStamp(s.EndStamp, line);
      } else {
        s.StartStamp.size = s.EndStamp.size = 0;
      }
    }
    Add(s);
  }

  // Whether the log before this month's ends with a connect line; its stamp,
  // when it reads, starts a session that this log's first line closes.
  bool PreviousEndsOpen() {
    if (knowsPrevious_) return previousEndsOpen_;
    const TLogSummary previous = SummarizeLog(MonthLogName(PreviousMonth(month_)));
    if (previous.Last != TSessionLineKind::Connect) return false;
    previousStampReads_ = stamps_.TryRead(previous.LastStamp.data(), previous.LastStamp.size(), previousStart_);
    if constexpr (kText) {
      SetStamp(previousStamp_, previous.LastStamp);
      SetNames(previousNames_, previous.LastLine, kConnectLineSize);
    }
    return true;
  }

  // The new month's log begins with the disconnect line of a session that
  // crossed the month: it counts from midnight on the 1st.
  void FromMonthStart(std::string_view line, TDateTime end, bool secondPart) {
    TLogSession& s = Fresh(month_);
    s.Start = FirstDayOf(month_);
    s.End = end;
    s.StartLine = 0;
    s.EndLine = number_;
    s.FromMonthStart = true;
    s.SecondPart = secondPart;
    // Where it began: the connect line read in this reading or looked at.
    const bool reads = knowsPrevious_ ? openReads_ : previousStampReads_;
    s.Across = reads ? (knowsPrevious_ ? openStart_ : previousStart_) : s.Start;
    if constexpr (kText) {
      s.StartWritten = false;
      s.EndWritten = mode_ == TReadMode::Lenient && shape_.Holds(line);
      s.StartStamp = TStamp{};
      SetStamp(s.EndStamp, line);
      if (reads)
        s.AcrossStamp = knowsPrevious_ ? openStamp_ : previousStamp_;
      else
        SetStamp(s.AcrossStamp, TimeStamp(s.Start));
      JoinNames(s.Names, knowsPrevious_ ? openNames_ : previousNames_, line);
    }
    Add(s);
  }

  // A month's last connect line whose session the next month's log closes:
  // it counts here up to midnight of the turn, and from there in the next.
  void ToMonthEnd(TDateTime end, std::string_view closing) {
    TLogSession& s = Fresh(pendingMonth_);
    const TMonth next = NextMonth(pendingMonth_);
    s.Start = openStart_;
    s.End = FirstDayOf(next);
    s.StartLine = openLine_;
    s.EndLine = 0;
    s.ToMonthEnd = true;
    s.Across = end;
    if constexpr (kText) {
      s.StartWritten = openAsWritten_;
      s.EndWritten = false;
      s.StartStamp = openStamp_;
      SetStamp(s.EndStamp, TimeStamp(s.End));
      SetStamp(s.AcrossStamp, closing);
      JoinNames(s.Names, openNames_, closing);
    }
    Add(s);
  }

  // The last connect line of the last log read, its next month's log not
  // in this reading: that log's first connect or disconnect line tells.
  void ResolveByLooking() {
    pending_ = false;
    const TMonth next = NextMonth(pendingMonth_);
    std::string stamp, line;
    TDateTime end;
    bool closed = false;
    try {
      closed = FirstSessionLine(MonthLogName(next), stamp, &line) == TSessionLineKind::Disconnect &&
               ReadsInMonth(stamp, next, end);
    } catch (const EInOutError&) {
      // a log that cannot be read now tells nothing
    }
    if (closed)
      ToMonthEnd(end, line);  // its names too
    else
      UnclosedOf(pendingMonth_);
    PayEnd();
  }

  // The next log read does not close the last one's last session.
  void EndCarried() {
    carried_ = false;
    pending_ = false;
    UnclosedOf(pendingMonth_);
    PayEnd();
  }

  void PayEnd() {
    if (endOwed_) sink_.End(pendingMonth_, true);
    endOwed_ = false;
  }

  void Unclosed() { UnclosedOf(month_); }

  void UnclosedOf(TMonth month) {
    TLogSession s;
    s.Month = month;
    if constexpr (kText) {
      s.StartWritten = openAsWritten_;
      s.StartStamp = openStamp_;
      s.Names = openNames_;
    }
    s.StartLine = openLine_;
    s.HasStart = openReads_;
    if (openReads_) s.Start = openStart_;
    sink_.Unclosed(s);
  }

  TReadMode mode_;
  Sink& sink_;
  // The stamps' text of every pair, written ones too.
  const bool writtenText_;
  const TWrittenShape shape_;  // with the separators in force as the reading began
  TMonth month_{};
  int number_ = 0;
  bool seenEvent_ = false;
  // The open connect line.
  bool pending_ = false;
  TMonth pendingMonth_{};
  TStamp openStamp_;
  int openLine_ = 0;
  bool openReads_ = false;
  TDateTime openStart_ = 0;
  bool openWritten_ = false;  // as the program writes it
  bool openAsWritten_ = false;  // its stamp, as TimeStamp writes it
  std::string openText_;      // else, to pass over in Lenient mode
  TNames openNames_;
  // The log read before.
  bool read_ = false;
  TMonth lastRead_{};
  bool carried_ = false;
  bool endOwed_ = false;  // the End of the log of pendingMonth_
  bool knowsPrevious_ = false;
  bool previousEndsOpen_ = false;
  // The previous log's last connect line, looked at.
  bool previousStampReads_ = false;
  TDateTime previousStart_ = 0;
  TStamp previousStamp_;
  TNames previousNames_;
  TLogSession pair_;
  TStampReader stamps_;
};

// The totals' sink: the minutes of each pair added in turn.
class TMinutesSum final : public TSessionSink {
 public:
  static constexpr bool kWithoutText = true;
  [[gnu::always_inline]] void Counted(const TLogSession& s) override {
    minutes += s.Minutes;
    InMemory(minutes);
  }
  double minutes = 0;
};

class TSummarySink final : public TSessionSink {
 public:
  static constexpr bool kWithoutText = true;
  void Counted(const TLogSession& s) override {
    summary.AddCounted(s);
  }
  void Unclosed(const TLogSession&) override { ++summary.Sessions; }
  TMonthSummary summary;
};

template <class Sink>
void ReadOne(TMonth month, TReadMode mode, Sink& sink) {
  TReader<Sink> reader(mode, sink);
  reader.Read(month);
  reader.Finish();
}

}  // namespace

class TLogReading::TImpl : public TReader<TSessionSink> {
 public:
  using TReader<TSessionSink>::TReader;
};

TLogReading::TLogReading(TReadMode mode, TSessionSink& sink) : impl_(new TImpl(mode, sink)) {}
TLogReading::~TLogReading() { delete impl_; }
void TLogReading::Read(TMonth month) { impl_->Read(month); }
void TLogReading::Finish() { impl_->Finish(); }

void ReadSessions(TMonth month, TReadMode mode, TSessionSink& sink) { ReadOne(month, mode, sink); }

double MonthTotalMinutes(TMonth month) {
  TMinutesSum sum;
  ReadOne(month, TReadMode::Totals, sum);
  return sum.minutes;
}

TMonthSummary SummarizeMonth(TMonth month) {
  TSummarySink sink;
  ReadOne(month, TReadMode::Lenient, sink);
  return sink.summary;
}
