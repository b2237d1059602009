// The Win32 pass-through seams. Kept free of <windows.h> like WinApi.h.
#pragma once

#include "winapi/WinApi.h"

namespace winapi::win32 {

IModuleApi& ModuleApi();
IRegistryApi& RegistryApi();
ISystemApi& SystemApi();
IFileApi& FileApi();

#ifdef LINKHORA_WINE_TESTS
// From now on Rename replaces files as on Windows 95/98/ME, which have no
// MoveFileExA.
void RenameWithoutMoveFileEx(bool on);
#endif

}  // namespace winapi::win32
