// The boxes: the message box, and the Save As box of comdlg32, bound at run
// time: the program imports nothing from it, and pays for loading it only
// when the user exports. Both are owned by the active form.
#include "vcl/win32/Win32Backend.h"

#include <commdlg.h>

#include <cstring>
#include <vector>

namespace win32 {

int TWin32Backend::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  return MessageBoxA(ActiveFormWindow(), text.c_str(), caption.c_str(), flags | MB_TASKMODAL);
}

bool TWin32Backend::SaveFileDialog(TSaveDialog& dialog) {
  using TGetSaveFileNameA = BOOL(WINAPI*)(OPENFILENAMEA*);
  if (comdlg_ == nullptr) comdlg_ = LoadLibraryA("comdlg32.dll");
  if (comdlg_ == nullptr) return false;
  const auto getSaveFileName =
      reinterpret_cast<TGetSaveFileNameA>(reinterpret_cast<void (*)()>(GetProcAddress(comdlg_, "GetSaveFileNameA")));
  if (getSaveFileName == nullptr) return false;

  // "caption\0pattern\0...\0\0"
  std::string filter;
  for (const auto& [caption, pattern] : dialog.Filters) {
    filter.append(caption).push_back('\0');
    filter.append(pattern).push_back('\0');
  }
  filter.push_back('\0');
  std::vector<char> name(MAX_PATH, '\0');
  std::strncpy(name.data(), dialog.FileName.c_str(), name.size() - 1);

  OPENFILENAMEA ofn{};
  // The size Windows 95 and NT 4 know; later systems take it as well.
  ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  ofn.hwndOwner = ActiveFormWindow();
  ofn.lpstrFilter = dialog.Filters.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = static_cast<DWORD>(dialog.FilterIndex);
  ofn.lpstrFile = name.data();
  ofn.nMaxFile = static_cast<DWORD>(name.size());
  ofn.lpstrTitle = dialog.Title.empty() ? nullptr : dialog.Title.c_str();
  ofn.lpstrDefExt = dialog.DefaultExt.empty() ? nullptr : dialog.DefaultExt.c_str();
  // The logs live in the current directory: browsing must not move it.
  ofn.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  if (getSaveFileName(&ofn) == FALSE) return false;
  dialog.FileName = name.data();
  dialog.FilterIndex = static_cast<int>(ofn.nFilterIndex);
  return true;
}

}  // namespace win32
