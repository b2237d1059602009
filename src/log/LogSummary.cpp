// What the recovery asks of a log, read without a stamp.
#include <algorithm>

#include "log/LogLines.h"
#include "log/MonthLog.h"

using loglines::ScanLines;
using loglines::TMissing;

TLogSummary SummarizeLog(const std::string& fileName, const std::string& connectStamp, const std::string& whole) {
  TLogSummary summary;
  const std::string_view want(connectStamp.data(), std::min(connectStamp.size(), kStampSize));
  summary.Exists = ScanLines(fileName, TMissing::ReadsEmpty, [&](std::string_view line) {
    if (!whole.empty() && line == whole) summary.HoldsLine = true;
    const TSessionLineKind kind = SessionLineKind(line);
    if (kind == TSessionLineKind::None) return;
    if (summary.First == TSessionLineKind::None) summary.First = kind;
    summary.Last = kind;
    summary.LastStamp.assign(line.substr(0, kStampSize));
    summary.LastLine.assign(line);
    if (!want.empty() && kind == TSessionLineKind::Connect && line.substr(0, kStampSize) == want)
      summary.HoldsConnect = true;
  });
  return summary;
}

TSessionLineKind FirstSessionLine(const std::string& fileName, std::string& stamp, std::string* whole) {
  TSessionLineKind first = TSessionLineKind::None;
  ScanLines(fileName, TMissing::ReadsEmpty, [&](std::string_view line) {
    const TSessionLineKind kind = SessionLineKind(line);
    if (kind == TSessionLineKind::None) return true;
    first = kind;
    stamp.assign(line.substr(0, kStampSize));
    if (whole != nullptr) whole->assign(line);
    return false;
  });
  return first;
}
