// The connection log and the month-log reader on the headless back end and
// the fakes, with no window: made once for all inputs, each input then
// starts from a clean disk (the fake keeps a record of every call, which
// would otherwise grow across millions of inputs) and a fresh log.
#pragma once

#include "log/ConnectionLog.h"
#include "support/headless/Headless.h"
#include "support/fakes/InstalledFakes.h"

namespace fuzz {

class TFuzzWorld {
 public:
  static winapi::fakes::InstalledFakes& NextInput() {
    static TFuzzWorld world;
    world.fakes_.files = winapi::fakes::FakeFiles();
    return world.fakes_;
  }

 private:
  TFuzzWorld() : backend_(37991.0) {}

  headless::THeadlessBackend backend_;
  winapi::fakes::InstalledFakes fakes_;
};

// A start of the program: a new connection log recovers what a marker left.
inline void Start() {
  TConnectionLog log;
  // A file it cannot reach, or a damaged marker: the box's business.
  TStepErrors errors;
  log.RecoverOpenSession(errors);
}

}  // namespace fuzz
