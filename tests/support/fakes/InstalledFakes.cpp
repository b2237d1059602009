#include "support/fakes/InstalledFakes.h"

namespace winapi::fakes {

InstalledFakes::InstalledFakes() {
  SetModules(&modules);
  SetRegistry(&registry);
  SetSystem(&system);
  SetFiles(&files);
}

InstalledFakes::~InstalledFakes() {
  SetModules(nullptr);
  SetRegistry(nullptr);
  SetSystem(nullptr);
  SetFiles(nullptr);
}

}  // namespace winapi::fakes
