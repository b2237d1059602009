// The Windows SDK for the win32 back end, and only there. The SDK maps many
// API names to their A/W variants with macros; those that collide with the
// form library's own names are removed, so we always call the A variants by
// their full names.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#undef CompareString
#undef CopyFile
#undef CreateFont
#undef CreateWindow
#undef DeleteFile
#undef DrawText
#undef FindWindow
#undef GetClassName
#undef GetMessage
#undef GetModuleFileName
#undef GetModuleHandle
#undef GetObject
#undef GetCurrentTime
#undef LoadBitmap
#undef LoadIcon
#undef LoadImage
#undef LoadLibrary
#undef MessageBox
#undef MoveFile
#undef PostMessage
#undef SendMessage
#undef Yield
