#include "app/FaultBoxes.h"

#include <algorithm>

#include "vcl/SysUtils.h"

std::string FaultText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const EInOutError& e) {
    return e.Message() + "\n" + e.Detail();
  } catch (const Exception& e) {
    return e.Message();
  } catch (...) {
  }
  return {};
}

bool TFaultBoxes::Standing(const std::string& fault) const {
  return std::find(totals_.begin(), totals_.end(), fault) != totals_.end() ||
         std::find(log_.begin(), log_.end(), fault) != log_.end();
}

bool TFaultBoxes::Met(TStep step, const std::exception_ptr& error, bool mayShow) {
  const std::string fault = FaultText(error);
  if (fault.empty()) return mayShow;
  const bool standing = Standing(fault);
  // While a fault of the log lasts, what else a poll meets is told with it:
  // the file it cannot write is often the one the totals cannot read.
  const bool shown = mayShow && !standing && !logTold_;
  if (step == TStep::Log) logTold_ = true;
  std::vector<std::string>& faults = step == TStep::Log ? log_ : totals_;
  if ((standing || shown || step == TStep::Log) && std::find(faults.begin(), faults.end(), fault) == faults.end())
    faults.push_back(fault);
  return shown;
}

void TFaultBoxes::WentThrough(TStep step) {
  if (step == TStep::Totals) {
    totals_.clear();
    return;
  }
  for (const std::string& fault : log_) std::erase(totals_, fault);
  log_.clear();
  logTold_ = false;
}
