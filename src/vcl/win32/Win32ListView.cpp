// The list views: Windows' report view from the common controls, filled
// from the control's rows. Only the messages of comctl32 4.00 (Windows 95)
// are needed.
#include <algorithm>
#include <cstring>

#include "vcl/ListView.h"
#include "vcl/win32/Win32Backend.h"

namespace win32 {

void TWin32Backend::SyncListView(Node* node) {
  auto* list = dynamic_cast<TListView*>(node->control);
  if (list == nullptr || node->hwnd == nullptr) return;
  HWND hwnd = node->hwnd;
  const bool refill = list->Generation() != node->generation;
  if (!refill && list->ItemIndex() == node->selected) return;
  node->syncing = true;
  if (node->generation < 0) {
    // Whole rows selected; comctl32 before 4.70 ignores it.
    SendMessageA(hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  }
  if (refill) {
    node->generation = list->Generation();
    SendMessageA(hwnd, WM_SETREDRAW, FALSE, 0);
    SendMessageA(hwnd, LVM_DELETEALLITEMS, 0, 0);
    while (SendMessageA(hwnd, LVM_DELETECOLUMN, 0, 0) != FALSE) {
    }
    const auto& columns = list->Columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      LVCOLUMNA column{};
      column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
      column.fmt = columns[i].Alignment == taRightJustify ? LVCFMT_RIGHT
                   : columns[i].Alignment == taCenter     ? LVCFMT_CENTER
                                                          : LVCFMT_LEFT;
      if (i == 0) column.fmt = LVCFMT_LEFT;  // the first column is always on the left
      column.cx = columns[i].Width;
      column.pszText = const_cast<char*>(columns[i].Caption.c_str());
      column.iSubItem = static_cast<int>(i);
      SendMessageA(hwnd, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
    }
    if (list->OwnerData) {
      // The rows are asked for as they are shown (LVN_GETDISPINFO).
      SendMessageA(hwnd, LVM_SETITEMCOUNT, static_cast<WPARAM>(list->ItemCount()), 0);
    }
    const auto items = list->OwnerData ? std::vector<std::vector<std::string>>{} : list->Items();
    for (std::size_t row = 0; row < items.size(); ++row) {
      for (std::size_t col = 0; col < items[row].size() && col < columns.size(); ++col) {
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(row);
        item.iSubItem = static_cast<int>(col);
        item.pszText = const_cast<char*>(items[row][col].c_str());
        SendMessageA(hwnd, col == 0 ? LVM_INSERTITEMA : LVM_SETITEMTEXTA, col == 0 ? 0 : row,
                     reinterpret_cast<LPARAM>(&item));
      }
    }
    SendMessageA(hwnd, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  node->selected = list->ItemIndex();
  LVITEMA state{};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  state.state = 0;
  SendMessageA(hwnd, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
  if (node->selected >= 0) {
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(hwnd, LVM_SETITEMSTATE, node->selected, reinterpret_cast<LPARAM>(&state));
    SendMessageA(hwnd, LVM_ENSUREVISIBLE, node->selected, FALSE);
  }
  node->syncing = false;
}

void TWin32Backend::ListViewNotify(Node* node, const NMHDR& header) {
  if (header.code == LVN_GETDISPINFOA) {
    auto& info = const_cast<NMLVDISPINFOA&>(reinterpret_cast<const NMLVDISPINFOA&>(header));
    if ((info.item.mask & LVIF_TEXT) == 0 || info.item.pszText == nullptr || info.item.cchTextMax <= 0) return;
    const std::vector<std::string> row = static_cast<TListView*>(node->control)->Item(info.item.iItem);
    const auto col = static_cast<std::size_t>(info.item.iSubItem);
    const std::string text = col < row.size() ? row[col] : "";
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(info.item.cchTextMax) - 1);
    std::memcpy(info.item.pszText, text.data(), n);
    info.item.pszText[n] = '\0';
    return;
  }
  if (header.code != LVN_ITEMCHANGED || node->syncing) return;
  const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
  const bool nowSelected = (change.uNewState & LVIS_SELECTED) != 0 && (change.uOldState & LVIS_SELECTED) == 0;
  if (!nowSelected || change.iItem < 0) return;
  node->selected = change.iItem;
  static_cast<TListView*>(node->control)->Select(change.iItem);
}

}  // namespace win32
