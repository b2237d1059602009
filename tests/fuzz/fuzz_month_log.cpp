// The time-stamp reader, the month totals and the history's reading over
// arbitrary file contents: no crash, no sanitizer report, the file always
// closed, and where the totals read, the history sums the same minutes; a
// reading of two months gives each what reading it alone gives.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzApp.h"
#include "log/MonthLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  winapi::fakes::InstalledFakes& fakes = fuzz::TFuzzWorld::NextInput();

  // Half the inputs are raw text; the other half build a log of mostly
  // well-formed lines, so the pairing and the stamps are reached often.
  std::string text;
  if (size > 0 && (data[0] & 1) != 0) {
    const char* const suffixes[] = {" - Conectado", " - Desconectado", "", " - conectado"};
    for (std::size_t i = 1; i + 3 < size; i += 4) {
      char stamp[32];
      std::snprintf(stamp, sizeof stamp, "%02u/01/2004 %02u:%02u:%02u", 1 + data[i] % 31, data[i + 1] % 25,
                    data[i + 2] % 61, data[i + 3] % 60);
      text += stamp;
      text += suffixes[(data[i] >> 5) % 4];
      text += (data[i + 1] & 0x80) != 0 ? "\n" : "\r\n";
    }
  } else {
    text.assign(reinterpret_cast<const char*>(data), size);
  }
  TDateTime value;
  if (TryStrToDateTime(text.substr(0, 19), value)) {
    // What reads must survive a round trip through the writer's format.
    if (!TryStrToDateTime(TimeStamp(value), value)) std::abort();
  }

  fakes.files.SetFile("Linkhora 200401.tvx", text);
  fakes.files.SetFile("Linkhora Conectado.tvx", text);
  try {
    (void)MonthTotalMinutes(TMonth{2004, 1});
  } catch (const EConvertError&) {
  }
  const TMonth january{2004, 1};
  const TMonthLog history = TMonthLog::Read(january);
  // Each kept session gives back its minutes as they were added.
  double sum = 0;
  for (int i = 0; i < history.SessionCount(); ++i) sum += history.Session(i).Minutes;
  if (sum != history.Minutes() && !(std::isnan(sum) && std::isnan(history.Minutes()))) std::abort();
  if (history.MinutesPerDay().size() != 31) std::abort();
  try {
    // Bit for bit: the same pairs in the same order.
    if (MonthTotalMinutes(january) != history.Minutes()) std::abort();
  } catch (const EConvertError&) {
  }
  // One reading of two months hands each the same figures as reading it
  // alone: the turn of the month is told alike both ways.
  const TMonth december{2003, 12};
  std::string before = text.substr(0, text.size() / 2);
  for (std::size_t at = 0; (at = before.find("/01/2004", at)) != std::string::npos;) before.replace(at, 8, "/12/2003");
  fakes.files.SetFile(MonthLogName(december), before);
  const TMonthLog::TRows rows = TMonthLog::ReadRows({january, december}, january);
  for (const TMonth& m : {december, january}) {
    const TMonthSummary alone = SummarizeMonth(m);
    const TMonthSummary& together = rows.Summaries.at(m);
    if (alone.Sessions != together.Sessions || alone.Longest != together.Longest) std::abort();
    if (alone.Minutes != together.Minutes && !(std::isnan(alone.Minutes) && std::isnan(together.Minutes))) std::abort();
  }
  if (rows.Kept == nullptr || rows.Kept->SessionCount() != TMonthLog::Read(january).SessionCount()) std::abort();
  fakes.files.RemoveFile(MonthLogName(december));
  fuzz::Start();
  if (fakes.files.OpenHandles() != 0) std::abort();
  return 0;
}
