#!/usr/bin/env bash
# The shipped program must need no DLL of ours: only system modules.
set -euo pipefail
bad=0
for exe in "$@"; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
  for d in $dlls; do
    case "$d" in
      kernel32.dll|user32.dll|gdi32.dll|shell32.dll|advapi32.dll|comctl32.dll|ole32.dll|oleaut32.dll|msvcrt.dll) ;;
      *) echo "$exe imports $d"; bad=1 ;;
    esac
  done
  echo "$exe: $(echo $dlls)"
  # The 32-bit program must load on Windows 95/98: no function those lack.
  if x86_64-w64-mingw32-objdump -f "$exe" | grep -q 'pe-i386'; then
    nt_only=$(x86_64-w64-mingw32-objdump -p "$exe" |
      grep -owE 'GetTickCount64|AddVectoredExceptionHandler|TryEnterCriticalSection|GetHandleInformation|InitializeCriticalSectionAndSpinCount|SetThreadStackGuarantee|GetFileSizeEx|SetFilePointerEx|GetDpiForWindow|GetDpiForMonitor|AdjustWindowRectExForDpi|GetSystemMetricsForDpi|GetLongPathNameA|GetSystemWow64DirectoryA' | sort -u)
    if [ -n "$nt_only" ]; then echo "$exe imports what Windows 9x lacks: $(echo $nt_only)"; bad=1; fi
  fi
done
exit $bad
