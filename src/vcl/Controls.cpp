/*
 * Holds the behaviour of timers, controls, menus and the tray icon. A typical setter returns early
 * when nothing changed, stores the value, then calls Changed or Update, which hands the object to
 * the back end to read the new state from. Input travels the other way: the back end calls Tick,
 * Click, Select and the like, and these run the program's handlers through Fire. The parent links
 * form a tree of their own beside ownership, and fonts, scaling and alignment run down it. Scaling
 * starts from stored design values, not from the bounds shown.
 */
#include "vcl/Controls.h"

#include <algorithm>

#include "vcl/Backend.h"
#include "vcl/Dpi.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"
#include "vcl/ListView.h"

namespace {
// Runs a handler through the application when there is one, else directly. An unassigned event is
// dropped here, because calling it would go through a null code pointer. The arguments are taken
// by value, so the handler gets copies.
template <class E, class... A>
void Fire(const E& event, A... args) {
  if (!event) return;
  if (Application != nullptr)
    Application->Fire(event, args...);
  else
    event(args...);
}
}  // namespace

// ---------------------------------------------------------------- TTimer

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {}

// The back end is told while the timer's own fields still exist, so it can drop its entry for this
// pointer.
TTimer::~TTimer() { Backend().TimerDestroyed(this); }

void TTimer::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  Update();
}

void TTimer::SetInterval(std::uint32_t value) {
  if (value == interval_) return;
  interval_ = value;
  Update();
}

// Unlike the other two setters this one does not compare first, so assigning the same handler
// again also reaches the back end.
void TTimer::SetOnTimer(TNotifyEvent value) {
  onTimer_ = value;
  Update();
}

void TTimer::Update() { Backend().TimerChanged(this); }

void TTimer::Tick() { Fire(onTimer_, static_cast<TObject*>(this)); }

// ---------------------------------------------------------------- TControl

TControl::TControl(TComponent* AOwner, TControl* AParent) : TComponent(AOwner), parent_(AParent) {
  // A new child starts with its parent's font and the design behind it. Copying both keeps the two
  // equal at later scales too. The bounds stay zero until they are set.
  if (parent_ != nullptr) {
    parent_->children_.push_back(this);
    font_ = parent_->font_;
    designFont_ = parent_->designFont_;
  }
}

// Children are unlinked, not deleted: their lifetime belongs to their owner. Clearing their
// parent_ keeps them from reaching into this object when they are destroyed later. By now the
// derived part is gone, so a virtual call or dynamic_cast made by the back end sees a plain
// TControl.
TControl::~TControl() {
  Backend().ControlDestroyed(this);
  for (TControl* child : children_) child->parent_ = nullptr;
  if (parent_ != nullptr) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
}

TForm* TControl::ParentForm() {
  for (TControl* c = this; c != nullptr; c = c->parent_)
    if (auto* form = dynamic_cast<TForm*>(c)) return form;
  return nullptr;
}

void TControl::Changed() { Backend().ControlChanged(this); }

int TControl::PixelsPerInchNow() const {
  const TControl* top = this;
  while (top->parent_ != nullptr) top = top->parent_;
  const auto* form = dynamic_cast<const TForm*>(top);
  return form != nullptr ? form->PixelsPerInch() : kDesignPixelsPerInch;
}

// The width is the difference of two scaled edges, not a scaled width. With left 11 and width 11
// designed at 96, the edges 11 and 22 become 17 and 33 at 144, so the width is 16 and a neighbour
// starting at 22 still touches. Scaling the width alone would give 17 and overlap it by a pixel.
// Without a parent designRight_ holds the width itself, so nothing is subtracted.
int TControl::DesignWidthAt(int pixelsPerInch) const {
  return designRight_.At(pixelsPerInch) - (parent_ != nullptr ? designLeft_.At(pixelsPerInch) : 0);
}

int TControl::DesignHeightAt(int pixelsPerInch) const {
  return designBottom_.At(pixelsPerInch) - (parent_ != nullptr ? designTop_.At(pixelsPerInch) : 0);
}

// Records the design first, then shows the bounds. Designed keeps an edge's old design if that
// already gives the same pixel. An edge of 11 at 96 shows as 17 at 144; setting 17 there keeps the
// 11, which gives 22 at 192, where 17 taken as new design would give 23.
void TControl::SetBounds(int left, int top, int width, int height) {
  const int ppi = PixelsPerInchNow();
  if (parent_ != nullptr) {
    designLeft_ = Designed(designLeft_, left, ppi);
    designTop_ = Designed(designTop_, top, ppi);
    designRight_ = Designed(designRight_, left + width, ppi);
    designBottom_ = Designed(designBottom_, top + height, ppi);
  } else {
    designRight_ = Designed(designRight_, width, ppi);
    designBottom_ = Designed(designBottom_, height, ppi);
  }
  SetScaledBounds(left, top, width, height);
}

void TControl::SetScaledBounds(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Changed();
}

void TControl::SetCaption(const std::string& value) {
  if (value == caption_) return;
  caption_ = value;
  Changed();
}

void TControl::SetVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  Changed();
}

void TControl::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  Changed();
}

void TControl::SetAlign(TAlign value) {
  if (value == align_) return;
  align_ = value;
  Changed();
}

void TControl::SetColor(TColor value) {
  if (value == color_) return;
  color_ = value;
  Changed();
}

// parentFont_ is cleared before the comparison, so even setting an equal font detaches the control
// from later changes of its parent's font.
void TControl::SetFont(const TFont& value) {
  parentFont_ = false;
  designFont_ = Designed(designFont_, value.Height, PixelsPerInchNow());
  if (value == font_) return;
  font_ = value;
  Changed();
  for (TControl* child : children_)
    if (child->parentFont_) child->InheritFont(value, designFont_);
}

// Passes a font down through children that still follow their parent. A child with a font of its
// own stops it for its whole branch.
void TControl::InheritFont(const TFont& font, const TDesignValue& height) {
  designFont_ = height;
  if (font == font_) return;
  font_ = font;
  Changed();
  for (TControl* child : children_)
    if (child->parentFont_) child->InheritFont(font, height);
}

void TControl::Click() { Fire(onClick_, static_cast<TObject*>(this)); }

// Writes the fields directly instead of using SetScaledBounds, so one Changed covers both bounds
// and font. That call comes even if no number moved. The parent is done before its children, and a
// scale of zero or less is ignored.
void TControl::ScaleFromDesign(int pixelsPerInch) {
  if (pixelsPerInch <= 0) return;
  // A window keeps its place on the screen; controls move within their parent.
  // Edges scale, not sizes, so controls that touch keep touching.
  if (parent_ != nullptr) {
    left_ = designLeft_.At(pixelsPerInch);
    top_ = designTop_.At(pixelsPerInch);
  }
  width_ = DesignWidthAt(pixelsPerInch);
  height_ = DesignHeightAt(pixelsPerInch);
  // Fonts taken from the parent share its design, so they stay equal to it.
  font_.Height = designFont_.At(pixelsPerInch);
  Changed();
  for (TControl* child : children_) child->ScaleFromDesign(pixelsPerInch);
}

// ---------------------------------------------------------------- alignment

void TControl::AlignChildren() {
  std::vector<TControl*> aligned;
  for (TControl* child : children_)
    if (child->align_ != alNone && child->visible_) aligned.push_back(child);
  if (aligned.empty()) return;

  // r is the room still free, and each placed child cuts its strip off it. In a 200 by 100 area, a
  // top child 20 high leaves 20 to 100, a bottom one 10 high leaves 20 to 90, a left one 50 wide
  // leaves 50 to 200 across, and a client child gets 150 by 70 at (50, 20).
  TRect r = AlignArea();
  for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
    std::vector<TControl*> list;
    for (TControl* c : aligned)
      if (c->align_ == align) list.push_back(c);
    // The present positions decide the order, from the container's edge inwards: bottom and right
    // children compare their far edges, largest first. The sort is stable, so ties keep the order
    // of children_ and repeated runs do not swap them.
    std::stable_sort(list.begin(), list.end(), [align](TControl* a, TControl* b) {
      switch (align) {
        case alTop: return a->top_ < b->top_;
        case alBottom: return a->top_ + a->height_ > b->top_ + b->height_;
        case alLeft: return a->left_ < b->left_;
        case alRight: return a->left_ + a->width_ > b->left_ + b->width_;
        default: return false;
      }
    });
    for (TControl* c : list) {
      int x = r.Left, y = r.Top, w = r.Width(), h = r.Height();
      switch (align) {
        case alTop:
          h = c->height_;
          r.Top += h;
          break;
        case alBottom:
          h = c->height_;
          y = r.Bottom - h;
          r.Bottom -= h;
          break;
        case alLeft:
          w = c->width_;
          r.Left += w;
          break;
        case alRight:
          w = c->width_;
          x = r.Right - w;
          r.Right -= w;
          break;
        // Client children do not shrink r, so several of them get the same rectangle.
        default:
          break;
      }
      // When the strips use up more than the room, w or h goes negative and is stored as 0.
      if (x != c->left_ || y != c->top_ || w != c->width_ || h != c->height_)
        c->UpdateBounds(x, y, std::max(w, 0), std::max(h, 0));
    }
  }
}

TRect TControl::AlignArea() const { return TRect{0, 0, width_, height_}; }

// With the default bevels, raised outside and none inside, the inset is 1: a 100 by 40 panel gives
// 1, 1, 99, 39.
TRect TPanel::AlignArea() const {
  const int inset = (BevelOuter != bvNone ? 1 : 0) + (BevelInner != bvNone ? 1 : 0);
  return TRect{inset, inset, Width() - inset, Height() - inset};
}

TRect TGroupBox::AlignArea() const {
  const int caption = Backend().TextHeight(Font());
  return TRect{2, caption + 2, Width() - 2, Height() - 2};
}

// ---------------------------------------------------------------- kinds

void TControlVisitor::Visit(TForm& form) { Visit(static_cast<TControl&>(form)); }
// The cast selects the overload for a plain control. Without it the call would pick this same
// overload and recurse forever.
void TControlVisitor::Visit(TPanel& panel) { Visit(static_cast<TControl&>(panel)); }
void TControlVisitor::Visit(TLabel& label) { Visit(static_cast<TControl&>(label)); }
void TControlVisitor::Visit(TGroupBox& box) { Visit(static_cast<TControl&>(box)); }
void TControlVisitor::Visit(TBitBtn& button) { Visit(static_cast<TControl&>(button)); }
void TControlVisitor::Visit(TEdit& edit) { Visit(static_cast<TControl&>(edit)); }
void TControlVisitor::Visit(TCheckBox& box) { Visit(static_cast<TControl&>(box)); }
void TControlVisitor::Visit(TComboBox& box) { Visit(static_cast<TControl&>(box)); }
void TControlVisitor::Visit(TRxSpeedButton& button) { Visit(static_cast<TControl&>(button)); }
void TControlVisitor::Visit(TListView& list) { Visit(static_cast<TControl&>(list)); }
void TControlVisitor::Visit(TGraphicControl& control) { Visit(static_cast<TControl&>(control)); }

TPanel::TPanel(TComponent* AOwner, TControl* AParent) : TControl(AOwner, AParent) {}
TLabel::TLabel(TComponent* AOwner, TControl* AParent) : TControl(AOwner, AParent) {}
TGroupBox::TGroupBox(TComponent* AOwner, TControl* AParent) : TControl(AOwner, AParent) {}
TBitBtn::TBitBtn(TComponent* AOwner, TControl* AParent) : TControl(AOwner, AParent) {}
TRxSpeedButton::TRxSpeedButton(TComponent* AOwner, TControl* AParent) : TControl(AOwner, AParent) {}
// The colour differs from the default clBtnFace, so the back end hears of the box here already,
// before it has a name, caption or bounds.
TEdit::TEdit(TComponent* AOwner, TControl* AParent) : TControl(AOwner, AParent) { SetColor(clWindow); }

TCheckBox::TCheckBox(TComponent* AOwner, TControl* AParent) : TControl(AOwner, AParent) {}

TComboBox::TComboBox(TComponent* AOwner, TControl* AParent) : TControl(AOwner, AParent) { SetColor(clWindow); }

// Keeps the choice by its text and fires no OnChange. The old text must be read before items_ is
// replaced. An equal list returns early and leaves the generation alone.
void TComboBox::SetItems(std::vector<std::string> items) {
  if (items == items_) return;
  const std::string chosen = Text();
  const int before = itemIndex_;
  items_ = std::move(items);
  ++generation_;
  // The same place where it still holds the same text (two items may read
  // alike), else the first that does.
  if (before >= 0 && before < static_cast<int>(items_.size()) && items_[static_cast<std::size_t>(before)] == chosen) {
    itemIndex_ = before;
  } else {
    itemIndex_ = items_.empty() ? -1 : 0;
    // Runs backwards so the lowest match is written last and wins. If "b" was chosen at 1 and the
    // new list is a, c, b, b, place 1 no longer fits, 3 is stored, then 2, which stays. With no
    // match the 0 set above remains.
    for (std::size_t i = items_.size(); i-- > 0;)
      if (items_[i] == chosen) itemIndex_ = static_cast<int>(i);
  }
  Changed();
}

// -1 clears the choice; other values outside the list are ignored, which keeps itemIndex_ valid
// for Text.
void TComboBox::SetItemIndex(int index) {
  if (index < -1 || index >= static_cast<int>(items_.size()) || index == itemIndex_) return;
  itemIndex_ = index;
  Changed();
}

std::string TComboBox::Text() const {
  return itemIndex_ < 0 ? std::string() : items_[static_cast<std::size_t>(itemIndex_)];
}

// The index is stored before OnChange runs, so the handler reads the new text. Picking the present
// item again fires nothing, and -1 is refused here.
void TComboBox::Select(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  const bool changed = index != itemIndex_;
  itemIndex_ = index;
  if (changed) Fire(OnChange, static_cast<TObject*>(this));
}

void TCheckBox::SetChecked(bool value) {
  if (value == checked_) return;
  checked_ = value;
  Changed();
}

// ---------------------------------------------------------------- menus

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

// Leaves its menu first, so the menu keeps no pointer to a destroyed item.
TMenuItem::~TMenuItem() {
  if (menu_ != nullptr) menu_->Remove(this);
}

void TMenuItem::SetCaption(const std::string& value) { caption_ = value; }

void TMenuItem::Click() { Fire(onClick_, static_cast<TObject*>(this)); }

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner) {}

// The menu does not own its items; it only clears their links, so their destructors will not call
// back into it.
TPopupMenu::~TPopupMenu() {
  for (TMenuItem* item : items_) item->menu_ = nullptr;
}

// An item is in one menu at a time. Adding it to the menu it is already in moves it to the end.
void TPopupMenu::Add(TMenuItem* item) {
  if (item->menu_ != nullptr) item->menu_->Remove(item);
  items_.push_back(item);
  item->menu_ = this;
}

void TPopupMenu::Remove(TMenuItem* item) {
  items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
  item->menu_ = nullptr;
}

void TPopupMenu::Popup(int x, int y) { Backend().PopupMenu(this, x, y); }

// ---------------------------------------------------------------- tray icon

TRxTrayIcon::TRxTrayIcon(TComponent* AOwner) : TComponent(AOwner) {
  // The tray icon owns this timer. A new timer is enabled by default, so it is switched off until
  // SetAnimated starts it.
  animationTimer_ = new TTimer(this);
  animationTimer_->SetEnabled(false);
  animationTimer_->SetInterval(200);
  animationTimer_->SetOnTimer(MakeMethod<&TRxTrayIcon::AnimationTick>(this));
}

TRxTrayIcon::~TRxTrayIcon() {
  // Stops the ticks before the back end forgets the icon, since the handler is bound to this
  // object.
  animationTimer_->SetEnabled(false);
  Backend().TrayDestroyed(this);
}

void TRxTrayIcon::Changed() { Backend().TrayChanged(this); }

void TRxTrayIcon::SetActive(bool value) {
  if (value == active_) return;
  active_ = value;
  Changed();
}

void TRxTrayIcon::SetHint(const std::string& value) {
  if (value == hint_) return;
  hint_ = value;
  Changed();
}

void TRxTrayIcon::SetIcon(int resourceId) {
  icon_ = resourceId;
  Changed();
}

void TRxTrayIcon::SetIcons(std::vector<int> resourceIds) {
  icons_ = std::move(resourceIds);
  // The old frame number could lie beyond the end of the new list.
  frame_ = 0;
  Changed();
}

std::uint32_t TRxTrayIcon::Interval() const { return animationTimer_->Interval(); }

void TRxTrayIcon::SetInterval(std::uint32_t ms) { animationTimer_->SetInterval(ms); }

void TRxTrayIcon::SetAnimated(bool value) {
  animated_ = value;
  frame_ = 0;
  // Off then on, so the frame count starts again from now.
  animationTimer_->SetEnabled(false);
  // The timer starts only if there are frames already. SetIcons does not start it, so the frames
  // have to be set before the animation is switched on.
  animationTimer_->SetEnabled(value && !icons_.empty());
  Changed();
}

int TRxTrayIcon::CurrentIcon() const {
  if (animated_ && !icons_.empty()) return icons_[static_cast<std::size_t>(frame_)];
  return icon_;
}

void TRxTrayIcon::AnimationTick(TObject*) {
  // The list may have been emptied while the timer runs, and the remainder below would then divide
  // by zero.
  if (icons_.empty()) return;
  const int shown = CurrentIcon();
  // Wraps to 0 after the last frame. With pictures 5, 5, 7 the first tick changes nothing to show,
  // the second shows 7 and the third goes back to 5.
  frame_ = (frame_ + 1) % static_cast<int>(icons_.size());
  // Most frames repeat the one before: the tray is told only of a new picture.
  if (CurrentIcon() != shown) Changed();
}

bool TRxTrayIcon::ShowBalloonHint(const std::string& title, const std::string& text) {
  // The back end is not asked at all while the icon is inactive.
  return active_ && Backend().TrayBalloon(this, title, text);
}

void TRxTrayIcon::DblClick() { Fire(onDblClick_, static_cast<TObject*>(this)); }

void TRxTrayIcon::RightButtonUp(int x, int y) {
  if (popupMenu_ == nullptr) return;
  // The lambda holds x and y by reference, so it has to run before this method returns.
  if (Application != nullptr)
    Application->Dispatch([&] { popupMenu_->Popup(x, y); });
  else
    popupMenu_->Popup(x, y);
}
