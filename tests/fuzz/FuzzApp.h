// The main window on the headless back end and the fakes, made once for all
// inputs; each input then starts from a clean disk and a fresh connection
// log state (the fake keeps a record of every call, which would otherwise
// grow across millions of inputs).
#pragma once

#include "app/LinkhoraU.h"
#include "vcl/Forms.h"
#include "vcl/headless/Headless.h"
#include "winapi/fakes/InstalledFakes.h"

namespace fuzz {

class TFuzzApp {
 public:
  static winapi::fakes::InstalledFakes& NextInput() {
    static TFuzzApp app;
    ResetLinkhoraModuleState();
    app.fakes_.files = winapi::fakes::FakeFiles();
    return app.fakes_;
  }

 private:
  TFuzzApp() : backend_(37991.0) {
    fakes_.modules.AddModule("rasapi32.dll");
    app_.CreateForm(&FLinkhora);
  }

  headless::THeadlessBackend backend_;
  winapi::fakes::InstalledFakes fakes_;
  TApplication app_;
};

}  // namespace fuzz
