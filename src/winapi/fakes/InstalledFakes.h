// The four fakes, installed as the seams in force while the object lives.
// Afterwards the seams are unset again (on Windows: back to the real ones).
#pragma once

#include "winapi/fakes/FakeFiles.h"
#include "winapi/fakes/FakeModules.h"
#include "winapi/fakes/FakeRegistry.h"
#include "winapi/fakes/FakeSystem.h"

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
