/*
 * Holds a list's columns, rows and selection. Rows come either from items_ or from rowSource_, and
 * the setter called last decides which one the readers use. Column widths follow from
 * designEdges_, which both column setters keep as long as columns_. New columns or rows raise
 * generation_ before Changed is called; a new selection calls Changed alone.
 */
#include "vcl/ListView.h"

#include "vcl/Dpi.h"
#include "vcl/Forms.h"

TListView::TListView(TComponent* AOwner, TControl* AParent) : TControl(AOwner, AParent) { SetColor(clWindow); }

void TListView::SetColumns(std::vector<TListColumn> columns) {
  const int ppi = PixelsPerInchNow();
  std::vector<TDesignValue> edges;
  int edge = 0;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    edge += columns[i].Width;
    // Edges beyond the earlier columns have no design value yet, so the present scale becomes
    // theirs.
    edges.push_back(i < designEdges_.size() ? Designed(designEdges_[i], edge, ppi) : TDesignValue{edge, ppi});
  }
  designEdges_ = std::move(edges);
  columns_ = std::move(columns);
  ++generation_;
  Changed();
}

void TListView::SetDesignColumns(std::vector<TListColumn> columns) {
  designEdges_.clear();
  int edge = 0;
  for (const TListColumn& column : columns) {
    edge += column.Width;
    designEdges_.push_back(TDesignValue{edge, kDesignPixelsPerInch});
  }
  columns_ = std::move(columns);
  ScaleColumns(PixelsPerInchNow());
  ++generation_;
  Changed();
}

void TListView::ScaleColumns(int pixelsPerInch) {
  int scaledEdge = 0;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const int next = designEdges_[i].At(pixelsPerInch);
    // Widths are differences of scaled edges, so rounding never adds up: edges at 13, 27 and 40
    // give 13, 14 and 13.
    columns_[i].Width = next - scaledEdge;
    scaledEdge = next;
  }
}

void TListView::ScaleFromDesign(int pixelsPerInch) {
  if (pixelsPerInch > 0 && !columns_.empty()) {
    ScaleColumns(pixelsPerInch);
    ++generation_;
  }
  TControl::ScaleFromDesign(pixelsPerInch);
}

std::vector<std::vector<std::string>> TListView::Items() const {
  if (!rowSource_) return items_;
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < rowCount_; ++i) rows.push_back(rowSource_(i));
  return rows;
}

int TListView::ItemCount() const { return rowSource_ ? rowCount_ : static_cast<int>(items_.size()); }

std::vector<std::string> TListView::Item(int index) const {
  if (index < 0 || index >= ItemCount()) return {};
  return rowSource_ ? rowSource_(index) : items_[static_cast<std::size_t>(index)];
}

void TListView::SetRowSource(int count, std::function<std::vector<std::string>(int)> row) {
  items_.clear();
  items_.shrink_to_fit();
  // Tested before the move below empties row; without a function the list has no rows.
  rowCount_ = row ? count : 0;
  rowSource_ = std::move(row);
  itemIndex_ = -1;
  ++generation_;
  Changed();
}

void TListView::SetItems(std::vector<std::vector<std::string>> items) {
  // A row source left in place would hide items_ from ItemCount, Item and Items.
  rowSource_ = nullptr;
  rowCount_ = 0;
  items_ = std::move(items);
  itemIndex_ = -1;
  ++generation_;
  Changed();
}

void TListView::SetItemIndex(int index) {
  if (index < -1 || index >= ItemCount()) index = -1;
  if (index == itemIndex_) return;
  itemIndex_ = index;
  Changed();
}

void TListView::Select(int index) {
  if (index < 0 || index >= ItemCount()) return;
  // Compared before SetItemIndex overwrites itemIndex_; choosing the selected row again fires
  // nothing.
  const bool changed = index != itemIndex_;
  SetItemIndex(index);
  if (!changed || !OnSelectItem) return;
  if (Application != nullptr)
    Application->Fire(OnSelectItem, static_cast<TObject*>(this));
  else
    OnSelectItem(this);
}
