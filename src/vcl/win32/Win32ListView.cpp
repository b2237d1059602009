// The list views: Windows' report view from the common controls, filled
// from the control's rows. Only the messages of comctl32 4.00 (Windows 95)
// are needed.
#include <algorithm>
#include <cstring>

#include "vcl/ListView.h"
#include "vcl/win32/Win32Backend.h"

namespace win32 {
namespace {

class TListViewWindow final : public TControlWindow {
 public:
  TListViewWindow(TWin32Backend& backend, TListView& list) : TControlWindow(backend, list) {}
  TMake Make() const override {
    DWORD style = LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP;
    if (List().OwnerData) style |= LVS_OWNERDATA;
    return TMake{WC_LISTVIEWA, style, WS_EX_CLIENTEDGE, true};
  }
  void Created() override { Sync(); }
  void Apply() override {
    Sync();
    TControlWindow::Apply();
  }
  bool Notify(const NMHDR& header) override;

 private:
  TListView& List() const { return static_cast<TListView&>(*control); }
  // The rows and the selection as the control has them.
  void Sync();
  void Fill();

  // The rows and the selection shown, and whether we are setting them (so
  // the list's own notices are not taken for the user's).
  int generation_ = -1;
  int selected_ = -1;
  bool syncing_ = false;
};

void TListViewWindow::Sync() {
  if (hwnd == nullptr) return;
  const TListView& list = List();
  const bool refill = list.Generation() != generation_;
  if (!refill && list.ItemIndex() == selected_) return;
  syncing_ = true;
  if (generation_ < 0) {
    // Whole rows selected; comctl32 before 4.70 ignores it.
    SendMessageA(hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  }
  if (refill) Fill();
  selected_ = list.ItemIndex();
  LVITEMA state{};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  // Just after a refill no row is selected or focused; clearing them all
  // costs a call per row in Wine's list (10,000 rows: a third of a second).
  if (!refill) {
    state.state = 0;
    SendMessageA(hwnd, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
  }
  if (selected_ >= 0) {
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(hwnd, LVM_SETITEMSTATE, selected_, reinterpret_cast<LPARAM>(&state));
    SendMessageA(hwnd, LVM_ENSUREVISIBLE, selected_, FALSE);
  }
  syncing_ = false;
}

void TListViewWindow::Fill() {
  const TListView& list = List();
  generation_ = list.Generation();
  SendMessageA(hwnd, WM_SETREDRAW, FALSE, 0);
  SendMessageA(hwnd, LVM_DELETEALLITEMS, 0, 0);
  while (SendMessageA(hwnd, LVM_DELETECOLUMN, 0, 0) != FALSE) {
  }
  const auto& columns = list.Columns();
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
  if (list.OwnerData) {
    // The rows are asked for as they are shown (LVN_GETDISPINFO).
    SendMessageA(hwnd, LVM_SETITEMCOUNT, static_cast<WPARAM>(list.ItemCount()), 0);
  }
  const auto items = list.OwnerData ? std::vector<std::vector<std::string>>{} : list.Items();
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

bool TListViewWindow::Notify(const NMHDR& header) {
  if (header.code == LVN_GETDISPINFOA) {
    auto& info = const_cast<NMLVDISPINFOA&>(reinterpret_cast<const NMLVDISPINFOA&>(header));
    if ((info.item.mask & LVIF_TEXT) == 0 || info.item.pszText == nullptr || info.item.cchTextMax <= 0) return true;
    const std::vector<std::string> row = List().Item(info.item.iItem);
    const auto col = static_cast<std::size_t>(info.item.iSubItem);
    const std::string text = col < row.size() ? row[col] : "";
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(info.item.cchTextMax) - 1);
    std::memcpy(info.item.pszText, text.data(), n);
    info.item.pszText[n] = '\0';
    return true;
  }
  if (header.code != LVN_ITEMCHANGED || syncing_) return true;
  const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
  const bool nowSelected = (change.uNewState & LVIS_SELECTED) != 0 && (change.uOldState & LVIS_SELECTED) == 0;
  if (!nowSelected || change.iItem < 0) return true;
  selected_ = change.iItem;
  List().Select(change.iItem);
  return true;
}

}  // namespace

TControlWindow* NewListViewWindow(TWin32Backend& backend, TListView& list) { return new TListViewWindow(backend, list); }

}  // namespace win32
