#include "vcl/ListView.h"

#include "vcl/Dpi.h"
#include "vcl/Forms.h"

TListView::TListView(TComponent* AOwner, TControl* AParent) : TControl(AOwner, AParent) { SetColor(clWindow); }

void TListView::SetColumns(std::vector<TListColumn> columns) {
  columns_ = std::move(columns);
  ++generation_;
  Changed();
}

void TListView::ChangeScale(int m, int d) {
  if (m != d && m > 0 && d > 0 && !columns_.empty()) {
    int edge = 0;
    int scaledEdge = 0;
    for (TListColumn& column : columns_) {
      edge += column.Width;
      const int next = MulDivRound(edge, m, d);
      column.Width = next - scaledEdge;
      scaledEdge = next;
    }
    ++generation_;
  }
  TControl::ChangeScale(m, d);
}

void TListView::SetItems(std::vector<std::vector<std::string>> items) {
  items_ = std::move(items);
  itemIndex_ = -1;
  ++generation_;
  Changed();
}

void TListView::SetItemIndex(int index) {
  if (index < -1 || index >= static_cast<int>(items_.size())) index = -1;
  if (index == itemIndex_) return;
  itemIndex_ = index;
  Changed();
}

void TListView::Select(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  const bool changed = index != itemIndex_;
  SetItemIndex(index);
  if (!changed || !OnSelectItem) return;
  if (Application != nullptr)
    Application->Fire(OnSelectItem, static_cast<TObject*>(this));
  else
    OnSelectItem(this);
}
