// Timers, visual controls, menus and the tray icon. Every property lives in
// the portable object; setters tell the back end, which realises the change
// (real windows on Windows, nothing in the headless one). Reading a property
// never asks the back end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/Dpi.h"

using TColor = std::uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clBlue = 0xFF0000;  // 0x00BBGGRR
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNavy = 0x800000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clSystemColor = 0x80000000;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clWindow = clSystemColor | 5;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TBevelCut { bvNone, bvLowered, bvRaised };

struct TFont {
  std::string Name = "MS Sans Serif";
  int Height = -11;
  TColor Color = clWindowText;
  bool Bold = false;
  bool operator==(const TFont&) const = default;
};

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const TRect&) const = default;
};

class TControl;
class TForm;
class TTimer;
class TRxTrayIcon;
class TPopupMenu;
class TPanel;
class TLabel;
class TGroupBox;
class TBitBtn;
class TEdit;
class TCheckBox;
class TComboBox;
class TRxSpeedButton;
class TListView;
class TGraphicControl;

// A back end that treats each kind of control its own way: the control
// calls the overload of its kind (TControl::Accept). Each kind not handled
// falls back to the plain control.
class TControlVisitor {
 public:
  virtual ~TControlVisitor() = default;
  virtual void Visit(TControl& control) = 0;
  virtual void Visit(TForm& form);
  virtual void Visit(TPanel& panel);
  virtual void Visit(TLabel& label);
  virtual void Visit(TGroupBox& box);
  virtual void Visit(TBitBtn& button);
  virtual void Visit(TEdit& edit);
  virtual void Visit(TCheckBox& box);
  virtual void Visit(TComboBox& box);
  virtual void Visit(TRxSpeedButton& button);
  virtual void Visit(TListView& list);
  virtual void Visit(TGraphicControl& control);
};

// ---------------------------------------------------------------- timer

// Ticks from the message loop every Interval ms while Enabled, Interval > 0
// and OnTimer is assigned. Changing any of the three restarts the count.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  std::uint32_t Interval() const { return interval_; }
  void SetInterval(std::uint32_t value);
  const TNotifyEvent& OnTimer() const { return onTimer_; }
  void SetOnTimer(TNotifyEvent value);

  // True while the back end should be running it.
  bool Running() const { return enabled_ && interval_ > 0 && onTimer_.Assigned(); }
  // Called by the back end at each tick; exceptions go to the application.
  void Tick();

 private:
  void Update();
  bool enabled_ = true;
  std::uint32_t interval_ = 1000;
  TNotifyEvent onTimer_;
};

// ---------------------------------------------------------------- controls

class TControl : public TComponent {
 public:
  TControl(TComponent* AOwner, TControl* AParent);
  ~TControl() override;

  TControl* Parent() const { return parent_; }
  const std::vector<TControl*>& Children() const { return children_; }
  TForm* ParentForm();

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The program's bounds: its design at the form's present scale.
  void SetBounds(int left, int top, int width, int height);
  // The bounds the back end gave the control (aligned, auto-sized, moved by
  // the user), stored without telling the back end again; not design.
  void UpdateBounds(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
  }

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& value);  // a no-op when unchanged
  bool Visible() const { return visible_; }
  virtual void SetVisible(bool value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);

  TAlign Align() const { return align_; }
  void SetAlign(TAlign value);
  TColor Color() const { return color_; }
  void SetColor(TColor value);
  const TFont& Font() const { return font_; }
  // A new height is design at the form's present scale; a font that only
  // changes its name, colour or weight keeps the height it was designed with.
  void SetFont(const TFont& value);
  bool ParentFont() const { return parentFont_; }

  const TNotifyEvent& OnClick() const { return onClick_; }
  void SetOnClick(TNotifyEvent value) { onClick_ = value; }
  // A click as the user makes it: runs OnClick through the application.
  virtual void Click();

  // Sets the position (within the parent), size and font height of this
  // control and of every control inside it to their design scaled to
  // `pixelsPerInch`, rounding as MulDiv does. Each value is scaled from the
  // one the program set and the scale it set it at, never from the last
  // scale's rounded result, so no rounding carries from one screen to the next.
  virtual void ScaleFromDesign(int pixelsPerInch);

  // Delphi's alignment of the children: the top ones first, then the bottom,
  // left and right ones, each kind in its order on the container, and the
  // client ones take what is left; hidden children take no room. Sets the
  // bounds the back end shows (UpdateBounds) without telling it: the back end
  // runs it and then brings the children's windows in line.
  void AlignChildren();
  // The part of the control that aligned children share, in its own
  // coordinates: all of it; a panel's inside its bevels, a group box's below
  // its caption.
  virtual TRect AlignArea() const;

  virtual void Accept(TControlVisitor& visitor) { visitor.Visit(*this); }

  // Back-end bookkeeping (a window handle on Windows).
  void* Handle = nullptr;

 protected:
  // A value as the program set it, with the pixels per inch of its form then.
  struct TDesignValue {
    int Value = 0;
    int PixelsPerInch = kDesignPixelsPerInch;
    int At(int pixelsPerInch) const { return MulDivRound(Value, pixelsPerInch, PixelsPerInch); }
  };
  // `design` after the program set `value` at `pixelsPerInch`: what the
  // design already gives there stays as designed.
  static TDesignValue Designed(const TDesignValue& design, int value, int pixelsPerInch) {
    return design.At(pixelsPerInch) == value ? design : TDesignValue{value, pixelsPerInch};
  }
  // The scale of the form the control is on (96 off a form).
  int PixelsPerInchNow() const;
  // The size the design gives at that scale.
  int DesignWidthAt(int pixelsPerInch) const;
  int DesignHeightAt(int pixelsPerInch) const;
  // Bounds the library works out (scaled, cut to the screen): shown, not design.
  void SetScaledBounds(int left, int top, int width, int height);

  void Changed();
  void InheritFont(const TFont& font, const TDesignValue& height);
  void SetVisibleField(bool value) { visible_ = value; }
  void SetCaptionField(const std::string& value) { caption_ = value; }

 private:
  TControl* parent_ = nullptr;
  std::vector<TControl*> children_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  // The edges within the parent (a form: its width and height, its place on
  // the screen is not scaled) and the font height, as designed.
  TDesignValue designLeft_, designTop_, designRight_, designBottom_;
  TDesignValue designFont_{TFont{}.Height, kDesignPixelsPerInch};
  std::string caption_;
  bool visible_ = true;
  bool enabled_ = true;
  TAlign align_ = alNone;
  TColor color_ = clBtnFace;
  TFont font_;
  bool parentFont_ = true;
  TNotifyEvent onClick_;
};

class TPanel : public TControl {
 public:
  TPanel(TComponent* AOwner, TControl* AParent);
  TBevelCut BevelInner = bvNone;
  TBevelCut BevelOuter = bvRaised;
  TAlignment Alignment = taCenter;
  TRect AlignArea() const override;  // inside the bevels, one pixel each
  void Accept(TControlVisitor& visitor) override { visitor.Visit(*this); }
};

// A control as a form lays it out: made on `parent`, named, captioned, placed.
template <class T>
T* Place(TComponent* owner, TControl* parent, const char* name, const std::string& caption, int left, int top,
         int width = 0, int height = 0) {
  auto* control = new T(owner, parent);
  control->Name = name;
  control->SetCaption(caption);
  control->SetBounds(left, top, width, height);
  return control;
}

class TLabel : public TControl {
 public:
  TLabel(TComponent* AOwner, TControl* AParent);
  bool AutoSize = true;
  bool Transparent = false;
  TAlignment Alignment = taLeftJustify;
  void Accept(TControlVisitor& visitor) override { visitor.Visit(*this); }
};

class TGroupBox : public TControl {
 public:
  TGroupBox(TComponent* AOwner, TControl* AParent);
  int TabOrder = 0;
  TRect AlignArea() const override;  // below the caption's line, 2 pixels in
  void Accept(TControlVisitor& visitor) override { visitor.Visit(*this); }
};

// A push button with a picture; Glyph is a bitmap resource id holding
// NumGlyphs images side by side (normal, disabled). Enter in a box of the
// form presses its Default button, Escape its Cancel one.
class TBitBtn : public TControl {
 public:
  TBitBtn(TComponent* AOwner, TControl* AParent);
  int Glyph = 0;
  int NumGlyphs = 1;
  int TabOrder = 0;
  bool Default = false;
  bool Cancel = false;
  void Accept(TControlVisitor& visitor) override { visitor.Visit(*this); }
};

// A one-line text box. Its text is the caption: a program sets it with
// SetText, the user's typing comes in through UserTyped.
class TEdit : public TControl {
 public:
  TEdit(TComponent* AOwner, TControl* AParent);
  const std::string& Text() const { return Caption(); }
  void SetText(const std::string& value) { SetCaption(value); }
  // What the box holds after the user typed: stored without telling the
  // back end again.
  void UserTyped(const std::string& value) { SetCaptionField(value); }
  int MaxLength = 0;  // 0: no limit
  int TabOrder = 0;
  void Accept(TControlVisitor& visitor) override { visitor.Visit(*this); }
};

// A check box, its text the caption. A program sets it with SetChecked; the
// user's click comes in through UserClicked.
class TCheckBox : public TControl {
 public:
  TCheckBox(TComponent* AOwner, TControl* AParent);
  bool Checked() const { return checked_; }
  void SetChecked(bool value);
  // The box after the user clicked it: stored without telling the back end
  // again (its window shows it already).
  void UserClicked(bool checked) { checked_ = checked; }
  int TabOrder = 0;
  void Accept(TControlVisitor& visitor) override { visitor.Visit(*this); }

 private:
  bool checked_ = false;
};

// A drop-down list to choose one text from. Its height is the closed box's
// and the list's below it. The user's choice comes in through Select,
// which fires OnChange; SetItemIndex is the program's own, and fires nothing.
class TComboBox : public TControl {
 public:
  TComboBox(TComponent* AOwner, TControl* AParent);
  const std::vector<std::string>& Items() const { return items_; }
  // Replaces the texts; the choice is the same text where it is still
  // there, else the first.
  void SetItems(std::vector<std::string> items);
  int ItemIndex() const { return itemIndex_; }  // -1: none
  void SetItemIndex(int index);
  // The text chosen, empty for none.
  std::string Text() const;
  void Select(int index);
  TNotifyEvent OnChange;
  int TabOrder = 0;
  // Counts every change of the texts, so the back end knows when to fill
  // its list again.
  int Generation() const { return generation_; }
  void Accept(TControlVisitor& visitor) override { visitor.Visit(*this); }

 private:
  std::vector<std::string> items_;
  int itemIndex_ = -1;
  int generation_ = 0;
};

// A flat button that shows a caption or a glyph.
class TRxSpeedButton : public TControl {
 public:
  TRxSpeedButton(TComponent* AOwner, TControl* AParent);
  bool Flat = true;
  int Glyph = 0;  // bitmap resource id, 0 = none
  void Accept(TControlVisitor& visitor) override { visitor.Visit(*this); }
};

// ---------------------------------------------------------------- menus

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& value);
  const TNotifyEvent& OnClick() const { return onClick_; }
  void SetOnClick(TNotifyEvent value) { onClick_ = value; }
  void Click();
  TPopupMenu* Menu() const { return menu_; }

 private:
  friend class TPopupMenu;
  std::string caption_;
  TNotifyEvent onClick_;
  TPopupMenu* menu_ = nullptr;
};

class TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;
  void Add(TMenuItem* item);
  void Remove(TMenuItem* item);
  const std::vector<TMenuItem*>& Items() const { return items_; }
  // Opens the menu at a screen position; the choice runs the item's OnClick.
  void Popup(int x, int y);

 private:
  std::vector<TMenuItem*> items_;
};

// ---------------------------------------------------------------- tray icon

// The program's icon in the notification area: a tip, a static icon, and
// animation frames shown in turn while Animated. Icons are resource ids.
class TRxTrayIcon : public TComponent {
 public:
  explicit TRxTrayIcon(TComponent* AOwner);
  ~TRxTrayIcon() override;

  static constexpr std::size_t kMaxTipShown = 63;

  bool Active() const { return active_; }
  void SetActive(bool value);
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& value);
  int Icon() const { return icon_; }
  void SetIcon(int resourceId);
  const std::vector<int>& Icons() const { return icons_; }
  void SetIcons(std::vector<int> resourceIds);
  std::uint32_t Interval() const;
  void SetInterval(std::uint32_t ms);
  bool Animated() const { return animated_; }
  void SetAnimated(bool value);  // every switch restarts at frame 0
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* menu) { popupMenu_ = menu; }
  const TNotifyEvent& OnDblClick() const { return onDblClick_; }
  void SetOnDblClick(TNotifyEvent value) { onDblClick_ = value; }

  // The picture shown now: Icon, or the current frame while animated.
  int CurrentIcon() const;
  int Frame() const { return frame_; }
  // The tip as every tray shows it (at most 63 characters; the shell of
  // Windows 2000 and ME on shows 127). A line break ("\n") starts a second
  // line where the shell shows two.
  std::string ShownTip() const { return hint_.substr(0, kMaxTipShown); }
  // A balloon from the icon with a warning sign, where the shell has them
  // (Windows 2000 and ME on); false where it has not or the icon is not in
  // the tray, so the caller tells the user another way.
  bool ShowBalloonHint(const std::string& title, const std::string& text);

  // Input from the back end.
  void DblClick();
  void RightButtonUp(int x, int y);

  void* Handle = nullptr;  // back-end bookkeeping

 private:
  void AnimationTick(TObject* Sender);
  void Changed();

  bool active_ = false;
  std::string hint_;
  int icon_ = 0;
  std::vector<int> icons_;
  bool animated_ = false;
  int frame_ = 0;
  TPopupMenu* popupMenu_ = nullptr;
  TNotifyEvent onDblClick_;
  TTimer* animationTimer_ = nullptr;
};
