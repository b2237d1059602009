// A list of rows in columns, the report view of the common controls on
// Windows. The rows are texts; the selection is one row or none.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "vcl/Controls.h"

struct TListColumn {
  std::string Caption;
  int Width = 80;
  TAlignment Alignment = taLeftJustify;
};

class TListView : public TControl {
 public:
  TListView(TComponent* AOwner, TControl* AParent);

  const std::vector<TListColumn>& Columns() const { return columns_; }
  void SetColumns(std::vector<TListColumn> columns);
  // Columns laid out at 96 pixels per inch, shown at the form's scale.
  void SetDesignColumns(std::vector<TListColumn> columns);
  // Every row (made one by one for a list of rows on demand).
  std::vector<std::vector<std::string>> Items() const;
  // Replaces every row; the selection goes.
  void SetItems(std::vector<std::vector<std::string>> items);
  // Rows asked for when shown (the owner-data list of the common
  // controls): only `count` is kept, each row is made by `row` when the
  // list shows it, so a list of millions costs no memory of its own. Set
  // OwnerData before the control is first shown.
  bool OwnerData = false;
  void SetRowSource(int count, std::function<std::vector<std::string>(int)> row);
  int ItemCount() const;
  std::vector<std::string> Item(int index) const;
  int ItemIndex() const { return itemIndex_; }  // -1: none
  // Selects a row without firing OnSelectItem (the program's own choice).
  void SetItemIndex(int index);
  // A row chosen by the user: selects it and fires OnSelectItem.
  void Select(int index);
  TNotifyEvent OnSelectItem;

  // Counts every change of columns or rows (not of the selection), so the
  // back end knows when to fill its list again.
  int Generation() const { return generation_; }

  // The columns scale with the control, edge by edge, so they still fill it;
  // columns set on a scaled form are design at that scale.
  void ScaleFromDesign(int pixelsPerInch) override;
  void Accept(TControlVisitor& visitor) override { visitor.Visit(*this); }

 private:
  // Each column's width from its designed right edge.
  void ScaleColumns(int pixelsPerInch);
  std::vector<TListColumn> columns_;
  std::vector<TDesignValue> designEdges_;  // each column's right edge
  std::vector<std::vector<std::string>> items_;
  int rowCount_ = 0;
  std::function<std::vector<std::string>(int)> rowSource_;
  int itemIndex_ = -1;
  int generation_ = 0;
};
