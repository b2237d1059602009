// The main block.
#include "vcl/Forms.h"
#include "vcl/win32/Win32Platform.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  InstallWin32Platform(instance);
  TApplication app;
  Application->Initialize();
  Application->Title = "Linkhora";
  Application->ShowMainForm = false;
  Application->Run();
  return 0;
}
