// The Windows platform for the form library: real windows, timers, the tray,
// message boxes, the message loop, the clock and the user's regional
// settings.
#pragma once

#include "vcl/win32/Sdk.h"

// Sets the Win32 back end, clock and regional settings and the Win32 seams;
// call it once, first thing in WinMain.
void InstallWin32Platform(HINSTANCE instance);
