// The main block.
#include "app/HistoricoU.h"
#include "app/LinkhoraU.h"
#include "app/WorkingFolder.h"
#include "dialup/DialUp.h"
#include "speed/VelocidadeU.h"
#include "vcl/Forms.h"
#include "vcl/win32/Sdk.h"
#include "vcl/win32/Win32Platform.h"

#include <ole2.h>

namespace {
// The program imports OLEAUT32 and OLE32, so both are loaded before the main
// block runs: the main window's creation drops one reference to each and its
// destruction takes it back.
[[maybe_unused]] decltype(&SysFreeString) volatile keepOleAut = &SysFreeString;
[[maybe_unused]] decltype(&CoTaskMemFree) volatile keepOle = &CoTaskMemFree;
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  InstallWin32Platform(instance);
  ChooseWorkingFolder();
  {
    // The windows' peer: the main window polls into it, the history asks it
    // which session is running. It outlives them both.
    TConnectionLog log;
    TApplication application;
    Application->Initialize();
    Application->Title = "Linkhora";
    {
      // One copy per log folder: a second one shows the first one's window
      // and ends, as two would write every line twice.
      char folder[MAX_PATH + 1] = {};
      const DWORD n = GetCurrentDirectoryA(sizeof folder, folder);
      if (n > 0 && n < sizeof folder && !ClaimFolder(std::string(folder, n))) return 0;
      // Another program holds the lock file: the copy runs, and writes once
      // the lock is its own.
      if (FolderClaim() == TFolderClaim::Held) log.WaitForFolder(FolderHeldText());
    }
    Application->ShowMainForm = false;
    Application->CreateForm(&FLinkhora, log);
    Application->CreateForm(&FVelocidade, FLinkhora->DialUp, TEvent<bool()>::Bind<&TConnectionLog::SessionOpen>(&log));
    Application->CreateForm(&FHistorico, log);
    FLinkhora->OnLogsChanged = MakeMethod<&TFHistorico::LogsChanged>(FHistorico);
    Application->Run();
  }  // the windows go here, the rate window first
  FHistorico = nullptr;
  FVelocidade = nullptr;
  FLinkhora = nullptr;
  DialUpFinalization();
  return 0;
}
