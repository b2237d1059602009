// The time-stamp reader and the month totals over arbitrary file contents:
// no crash, no sanitizer report, and the file is always closed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/LinkhoraU.h"
#include "vcl/Forms.h"
#include "vcl/headless/Headless.h"
#include "winapi/fakes/InstalledFakes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static headless::THeadlessBackend backend(37991.0);
  static winapi::fakes::InstalledFakes fakes;
  static TApplication app;
  static bool created = [] {
    fakes.modules.AddModule("rasapi32.dll");
    app.CreateForm(&FLinkhora);
    return true;
  }();
  (void)created;

  const std::string text(reinterpret_cast<const char*>(data), size);
  TDateTime value;
  if (TryStrToDateTime(text.substr(0, 19), value)) {
    // What reads must survive a round trip through the writer's format.
    if (!TryStrToDateTime(TimeStamp(value), value)) std::abort();
  }

  fakes.files.SetFile("Linkhora 200401.tvx", text);
  fakes.files.SetFile("Linkhora Conectado.tvx", text);
  try {
    FLinkhora->ShowMonthTotals();
  } catch (const EConvertError&) {
  }
  try {
    FLinkhora->RecoverOpenSession();
  } catch (const EInOutError&) {
  }
  if (fakes.files.OpenHandles() != 0) std::abort();
  return 0;
}
