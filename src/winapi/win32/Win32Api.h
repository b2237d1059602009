// The Win32 pass-through seams. Kept free of <windows.h> like WinApi.h.
#pragma once

#include "winapi/WinApi.h"

namespace winapi::win32 {

IModuleApi& ModuleApi();
IRegistryApi& RegistryApi();
ISystemApi& SystemApi();
IFileApi& FileApi();

}  // namespace winapi::win32
