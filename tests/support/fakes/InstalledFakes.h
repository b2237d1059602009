// The four fakes, installed as the seams in force while the object lives.
// Afterwards the seams are unset again (on Windows: back to the real ones).
#pragma once

#include "support/fakes/FakeFiles.h"
#include "support/fakes/FakeModules.h"
#include "support/fakes/FakeRegistry.h"
#include "support/fakes/FakeSystem.h"

namespace winapi::fakes {

struct InstalledFakes {
  InstalledFakes();
  ~InstalledFakes();
  InstalledFakes(const InstalledFakes&) = delete;
  InstalledFakes& operator=(const InstalledFakes&) = delete;

  FakeModules modules;
  FakeRegistry registry;
  FakeSystem system;
  FakeFiles files;
};

}  // namespace winapi::fakes
