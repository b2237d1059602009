#include "vcl/ListView.h"

#include "vcl/Forms.h"

TListView::TListView(TComponent* AOwner, TControl* AParent) : TControl(AOwner, AParent) { SetColor(clWindow); }

void TListView::SetColumns(std::vector<TListColumn> columns) {
  columns_ = std::move(columns);
  ++generation_;
  Changed();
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
