// Screen scale: forms laid out at 96 pixels per inch grow with the screen's
// value as they are created, and again when a window moves to a screen of
// another scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "AppFixture.h"
#include "res/resource.h"
#include "vcl/Dpi.h"

namespace {

using apptest::AppFixture;

TEST(Dpi, MulDivRoundsHalvesAwayFromZero) {
  struct Case {
    int number, numerator, denominator, expected;
  } cases[] = {
      {25, 120, 96, 31},    // 31.25
      {3, 144, 96, 5},      // 4.5
      {5, 120, 96, 6},      // 6.25
      {-11, 144, 96, -17},  // -16.5
      {-11, 120, 96, -14},  // -13.75
      {1, 1, 2, 1},         {-1, 1, 2, -1}, {1, -1, 2, -1}, {7, 96, 96, 7},
      {0, 192, 96, 0},      {379, 192, 96, 758},
      {5, 1, 0, -1},                                  // no denominator
      {0x7FFFFFFF, 2, 1, -1},                         // out of range
      {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},  // 64-bit product
  };
  for (const auto& c : cases)
    EXPECT_EQ(MulDivRound(c.number, c.numerator, c.denominator), c.expected)
        << c.number << " * " << c.numerator << " / " << c.denominator;
}

TEST(Dpi, PictureOfTheNearestScale) {
  struct Case {
    int dpi, scale;
  } cases[] = {{72, 100}, {96, 100}, {120, 100} /* a tie: never blown up */, {121, 150}, {144, 150},
               {168, 150} /* a tie */, {169, 200}, {192, 200}, {288, 200}};
  for (const auto& c : cases) EXPECT_EQ(PictureScale(c.dpi), c.scale) << c.dpi;
  EXPECT_EQ(ScaledPictureId(IDB_ARROW_LEFT, 100), IDB_ARROW_LEFT);
  EXPECT_EQ(ScaledPictureId(IDB_ARROW_LEFT, 150), IDB_ARROW_LEFT_150);
  EXPECT_EQ(ScaledPictureId(IDB_BTN_UNITS, 200), IDB_BTN_UNITS_200);
  EXPECT_EQ(ScaledPictureId(0, 200), 0);  // no picture stays none
}

struct Bounds {
  int left, top, width, height, fontHeight;
  friend bool operator==(const Bounds&, const Bounds&) = default;
};
std::ostream& operator<<(std::ostream& out, const Bounds& b) {
  return out << b.left << "," << b.top << " " << b.width << "x" << b.height << " font " << b.fontHeight;
}
Bounds Of(const TControl* c) { return {c->Left(), c->Top(), c->Width(), c->Height(), c->Font().Height}; }

// Every control of a window by name.
std::map<std::string, Bounds> AllControls(TForm* form) {
  std::map<std::string, Bounds> all;
  for (int i = 0; i < form->ComponentCount(); ++i)
    if (auto* c = dynamic_cast<TControl*>(form->Components(i))) all[c->Name] = Of(c);
  all[form->Name] = Of(form);
  return all;
}

class Scale : public AppFixture {
 protected:
  void CreateAt(int dpi) {
    backend.ScreenDpi = dpi;
    CreateBothWindows();
  }
  void Close() {
    TComponent::Free(FVelocidade);
    TComponent::Free(FLinkhora);
    FVelocidade = nullptr;
    FLinkhora = nullptr;
  }
  TControl* Control(TForm* form, const std::string& name) {
    if (form->Name == name) return form;
    return dynamic_cast<TControl*>(form->FindComponent(name));
  }
};

TEST_F(Scale, BoundsAndFontsOfEachWindow) {
  struct Row {
    const char* name;
    Bounds bounds;  // a form's left and top are its place on the screen, checked apart
  };
  const std::map<int, std::vector<Row>> table = {
      {96,
       {{"FLinkhora", {0, 0, 379, 269, -11}},
        {"RxSpeedButton1", {2, 54, 125, 25, -11}},
        {"RxSpeedButton6", {2, 197, 187, 50, -11}},
        {"Panel2", {2, 247, 375, 20, -11}},
        {"Label34", {9, 10, 169, 13, -11}},
        {"Label7", {100, 3, 43, 59, -35}},
        {"Label36", {10, 30, 0, 0, -11}},
        {"FVelocidade", {0, 0, 236, 295, -11}},
        {"GroupBox1", {10, 132, 217, 120, -11}},
        {"R_Parcial", {15, 95, 0, 0, -11}},
        {"BitBtn2", {124, 261, 103, 25, -11}}}},
      {120,
       {{"FLinkhora", {0, 0, 474, 336, -14}},
        {"RxSpeedButton1", {3, 68, 156, 31, -14}},
        {"RxSpeedButton6", {3, 246, 233, 63, -14}},
        {"Panel2", {3, 309, 468, 25, -14}},
        {"Label34", {11, 13, 212, 16, -14}},
        {"Label7", {125, 4, 54, 74, -44}},
        {"Label36", {13, 38, 0, 0, -14}},
        {"FVelocidade", {0, 0, 295, 369, -14}},
        {"GroupBox1", {13, 165, 271, 150, -14}},
        {"R_Parcial", {19, 119, 0, 0, -14}},
        {"BitBtn2", {155, 326, 129, 32, -14}}}},
      {144,
       {{"FLinkhora", {0, 0, 569, 404, -17}},
        {"RxSpeedButton1", {3, 81, 188, 38, -17}},
        {"RxSpeedButton6", {3, 296, 281, 75, -17}},
        {"Panel2", {3, 371, 563, 30, -17}},
        {"Label34", {14, 15, 253, 20, -17}},
        {"Label7", {150, 5, 65, 88, -53}},
        {"Label36", {15, 45, 0, 0, -17}},
        {"FVelocidade", {0, 0, 354, 443, -17}},
        {"GroupBox1", {15, 198, 326, 180, -17}},
        {"R_Parcial", {23, 143, 0, 0, -17}},
        {"BitBtn2", {186, 392, 155, 37, -17}}}},
      {192,
       {{"FLinkhora", {0, 0, 758, 538, -22}},
        {"RxSpeedButton1", {4, 108, 250, 50, -22}},
        {"RxSpeedButton6", {4, 394, 374, 100, -22}},
        {"Panel2", {4, 494, 750, 40, -22}},
        {"Label34", {18, 20, 338, 26, -22}},
        {"Label7", {200, 6, 86, 118, -70}},
        {"Label36", {20, 60, 0, 0, -22}},
        {"FVelocidade", {0, 0, 472, 590, -22}},
        {"GroupBox1", {20, 264, 434, 240, -22}},
        {"R_Parcial", {30, 190, 0, 0, -22}},
        {"BitBtn2", {248, 522, 206, 50, -22}}}},
  };
  CreateAt(96);
  const auto design = AllControls(FLinkhora);
  const auto designRate = AllControls(FVelocidade);
  Close();
  for (const auto& [dpi, rows] : table) {
    SCOPED_TRACE(dpi);
    CreateAt(dpi);
    EXPECT_EQ(FLinkhora->PixelsPerInch(), dpi);
    EXPECT_EQ(FVelocidade->PixelsPerInch(), dpi);
    for (const Row& row : rows) {
      TForm* form = FLinkhora->FindComponent(row.name) != nullptr || FLinkhora->Name == row.name
                        ? static_cast<TForm*>(FLinkhora)
                        : static_cast<TForm*>(FVelocidade);
      TControl* c = Control(form, row.name);
      ASSERT_NE(c, nullptr) << row.name;
      Bounds got = Of(c);
      if (c == form) got.left = got.top = 0;
      EXPECT_EQ(got, row.bounds) << row.name;
    }
    // A window keeps its place on the screen.
    EXPECT_EQ(FLinkhora->Left(), 372);
    EXPECT_EQ(FLinkhora->Top(), 201);
    // And no control is left out: each is its 96 layout times dpi/96, its
    // edges scaled (so controls that touch keep touching), a form's size.
    const auto scale = [dpi](int v) { return MulDivRound(v, dpi, 96); };
    for (auto [form, base] : {std::pair{static_cast<TForm*>(FLinkhora), &design},
                              std::pair{static_cast<TForm*>(FVelocidade), &designRate}})
      for (const auto& [name, b] : *base) {
        const bool isForm = name == form->Name;
        const Bounds want =
            isForm ? Bounds{b.left, b.top, scale(b.width), scale(b.height), scale(b.fontHeight)}
                   : Bounds{scale(b.left), scale(b.top), scale(b.left + b.width) - scale(b.left),
                            scale(b.top + b.height) - scale(b.top), scale(b.fontHeight)};
        EXPECT_EQ(Of(Control(form, name)), want) << name;
      }
    Close();
  }
}

TEST_F(Scale, TheBannerLettersKeepTheirPlacesToEachOther) {
  std::vector<int> designLefts;
  for (int dpi : {96, 120, 144, 192}) {
    SCOPED_TRACE(dpi);
    CreateAt(dpi);
    std::vector<int> lefts;
    for (TLabel* letter : FLinkhora->Letters) lefts.push_back(letter->Left());
    if (dpi == 96) designLefts = lefts;
    // "T" at 38, "o" at 58 ... "o" at 282 just right of "f" at 281: the same
    // order and overlaps at every scale, each place its design place scaled.
    for (std::size_t i = 0; i < lefts.size(); ++i) {
      EXPECT_EQ(lefts[i], MulDivRound(designLefts[i], dpi, 96)) << i;
      EXPECT_EQ(FLinkhora->Letters[i]->Top(), MulDivRound(3, dpi, 96));
      for (std::size_t j = 0; j < lefts.size(); ++j)
        EXPECT_EQ(lefts[i] < lefts[j], designLefts[i] < designLefts[j]) << i << " " << j;
    }
    // The marquee still walks the letters in order.
    FLinkhora->RxTrayIcon1DblClick(nullptr);
    backend.AdvanceTime(300);
    EXPECT_TRUE(FLinkhora->Letters[0]->Visible());
    EXPECT_TRUE(FLinkhora->Letters[2]->Visible());
    EXPECT_FALSE(FLinkhora->Letters[3]->Visible());
    Close();
    ResetLinkhoraModuleState();
  }
}

TEST_F(Scale, PictureChosenForEachWindow) {
  struct Case {
    int dpi;
    int left, units;
  } cases[] = {{96, IDB_ARROW_LEFT, IDB_BTN_UNITS},
               {120, IDB_ARROW_LEFT, IDB_BTN_UNITS},
               {144, IDB_ARROW_LEFT_150, IDB_BTN_UNITS_150},
               {192, IDB_ARROW_LEFT_200, IDB_BTN_UNITS_200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    CreateAt(c.dpi);
    EXPECT_EQ(ScaledPictureId(FLinkhora->RxSpeedButton6->Glyph, PictureScale(FLinkhora->PixelsPerInch())), c.left);
    EXPECT_EQ(ScaledPictureId(FVelocidade->BitBtn2->Glyph, PictureScale(FVelocidade->PixelsPerInch())), c.units);
    Close();
  }
}

TEST_F(Scale, MovedToAScreenOfAnotherScale) {
  CreateAt(96);
  const auto design = AllControls(FLinkhora);
  backend.SimulateDpiChange(FLinkhora, 192);
  EXPECT_EQ(FLinkhora->PixelsPerInch(), 192);
  EXPECT_EQ(FLinkhora->Width(), 758);
  EXPECT_EQ(FLinkhora->RxSpeedButton2->Height(), 50);
  EXPECT_EQ(FLinkhora->Letters[5]->Font().Height, -70);
  // The other window stays as it was.
  EXPECT_EQ(FVelocidade->Width(), 236);
  EXPECT_EQ(FVelocidade->PixelsPerInch(), 96);

  // From 192 to 144 goes from the old value to the new, and back to 96 is
  // the design again.
  backend.SimulateDpiChange(FLinkhora, 144);
  EXPECT_EQ(FLinkhora->RxSpeedButton1->Width(), 188);
  EXPECT_EQ(FLinkhora->RxSpeedButton1->Font().Height, -17);
  backend.SimulateDpiChange(FLinkhora, 96);
  EXPECT_EQ(AllControls(FLinkhora), design);

  // The same value again changes nothing.
  backend.SimulateDpiChange(FLinkhora, 96);
  EXPECT_EQ(AllControls(FLinkhora), design);
  EXPECT_TRUE(backend.MessageBoxes.empty());
}

TEST_F(Scale, AFormMadeWithoutCreateFormScalesWhenFirstShown) {
  backend.ScreenDpi = 144;
  auto* form = new TForm(app);
  form->SetClientSize(200, 100);
  auto* panel = new TPanel(form, form);
  panel->SetBounds(10, 20, 30, 40);
  EXPECT_EQ(form->Width(), 200);
  form->Show();
  EXPECT_EQ(form->Width(), 300);
  EXPECT_EQ(Of(panel), (Bounds{15, 30, 45, 60, -17}));
  form->Hide();
  form->Show();  // once only
  EXPECT_EQ(form->Width(), 300);
  TComponent::Free(form);
}

// Each edge scales as an edge (the right one as MulDiv(Left + Width), not
// MulDiv(Left) + MulDiv(Width)), so controls that touch at 96 still touch:
// "Esconder" and "Arquivo" at 144, "6|7" at 120.
TEST_F(Scale, ControlsThatTouchAt96StillTouch) {
  for (int dpi : {120, 144}) {
    SCOPED_TRACE(dpi);
    backend.ScreenDpi = dpi;
    CreateMainWindow();
    // Pairs side by side at 96: 1|2|3, 8|4|5, 6|7.
    const std::pair<const char*, const char*> pairs[] = {
        {"RxSpeedButton1", "RxSpeedButton2"}, {"RxSpeedButton2", "RxSpeedButton3"},
        {"RxSpeedButton8", "RxSpeedButton4"}, {"RxSpeedButton4", "RxSpeedButton5"},
        {"RxSpeedButton6", "RxSpeedButton7"}};
    for (const auto& [a, b] : pairs) {
      TControl* left = Control(FLinkhora, a);
      TControl* right = Control(FLinkhora, b);
      ASSERT_TRUE(left != nullptr && right != nullptr);
      EXPECT_EQ(left->Left() + left->Width(), right->Left()) << a << " | " << b;
    }
    TComponent::Free(FLinkhora);
    FLinkhora = nullptr;
  }
}

}  // namespace

namespace {

// The history's list columns scale with the window, edge by edge, so their
// texts are not cut at other scales and they still fill the list.
TEST_F(Scale, TheHistorysListColumnsScaleWithIt) {
  for (const int dpi : {72, 96, 144, 192}) {
    SCOPED_TRACE(dpi);
    backend.ScreenDpi = dpi;
    CreateMainWindow();
    CreateHistory();
    int sum = 0;
    for (const TListColumn& column : FHistorico->ListView2->Columns()) sum += column.Width;
    EXPECT_EQ(sum, MulDivRound(150 + 150 + 100, dpi, 96));
    EXPECT_EQ(FHistorico->ListView1->Columns().front().Width, MulDivRound(70, dpi, 96));
    TComponent::Free(FHistorico);
    FHistorico = nullptr;
    TComponent::Free(FLinkhora);
    FLinkhora = nullptr;
  }
}

}  // namespace
