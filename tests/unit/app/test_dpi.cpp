// Screen scale: forms laid out at 96 pixels per inch grow with the screen's
// value as they are created, and again when a window moves to a screen of
// another scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "AppFixture.h"
#include "app/SobreU.h"
#include "log/Cycle.h"
#include "log/Tariff.h"
#include "res/resource.h"
#include "support/headless/RecordingCanvas.h"
#include "vcl/Chart.h"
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

// A window as the user sees it: each control's place, size and font, a
// list's columns, the chart's plot; the window's own place left out.
std::map<std::string, std::string> LayoutOf(TForm* form) {
  std::map<std::string, std::string> all;
  auto describe = [](const TControl* c, bool place) {
    std::ostringstream line;
    line << Bounds{place ? c->Left() : 0, place ? c->Top() : 0, c->Width(), c->Height(), c->Font().Height};
    if (const auto* list = dynamic_cast<const TListView*>(c)) {
      line << " columns";
      for (const TListColumn& column : list->Columns()) line << " " << column.Width;
    }
    if (const auto* chart = dynamic_cast<const TBarChart*>(c)) {
      const TRect plot = chart->PlotArea();
      line << " plot " << plot.Left << "," << plot.Top << "-" << plot.Right << "," << plot.Bottom;
    }
    return line.str();
  };
  for (int i = 0; i < form->ComponentCount(); ++i)
    if (auto* c = dynamic_cast<TControl*>(form->Components(i))) all[c->Name] = describe(c, true);
  all[form->Name] = describe(form, false);
  all["ppi"] = std::to_string(form->PixelsPerInch());
  return all;
}

// The entries that are not as wanted, one line each.
std::vector<std::string> Differences(const std::map<std::string, std::string>& got,
                                     const std::map<std::string, std::string>& wanted) {
  std::vector<std::string> lines;
  for (const auto& [name, want] : wanted) {
    const auto it = got.find(name);
    if (it == got.end())
      lines.push_back(name + " missing");
    else if (it->second != want)
      lines.push_back(name + ": " + it->second + ", wanted " + want);
  }
  return lines;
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
        {"Panel2", {2, 309, 470, 25, -14}},  // aligned: the bevels stay one pixel each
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
        {"Panel2", {2, 372, 565, 30, -17}},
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
        {"Panel2", {2, 496, 754, 40, -22}},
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
    const auto scale = [d = dpi](int v) { return MulDivRound(v, d, 96); };
    for (auto [form, base] : {std::pair{static_cast<TForm*>(FLinkhora), &design},
                              std::pair{static_cast<TForm*>(FVelocidade), &designRate}})
      for (const auto& [name, b] : *base) {
        const bool isForm = name == form->Name;
        const Bounds want =
            isForm ? Bounds{b.left, b.top, scale(b.width), scale(b.height), scale(b.fontHeight)}
                   : Bounds{scale(b.left), scale(b.top), scale(b.left + b.width) - scale(b.left),
                            scale(b.top + b.height) - scale(b.top), scale(b.fontHeight)};
        // Aligned ones follow their container instead (test_alignment.cpp).
        if (Control(form, name)->Align() != alNone) {
          EXPECT_EQ(Of(Control(form, name)).fontHeight, want.fontHeight) << name;
          continue;
        }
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

// What the program sets once the window has its scale is taken at that
// scale: it scales from there on the next screen. A font given only another
// colour keeps the height it was designed with.
TEST_F(Scale, WhatTheProgramSetsOnAScaledWindowIsTakenAtThatScale) {
  backend.ScreenDpi = 120;
  auto* form = new TForm(app);
  form->SetClientSize(200, 100);
  auto* panel = new TPanel(form, form);
  panel->SetBounds(10, 20, 30, 40);
  auto* label = new TLabel(form, panel);
  form->Show();
  panel->SetBounds(30, 30, 60, 60);
  form->SetClientSize(300, 150);
  TFont red = label->Font();
  red.Color = clRed;
  label->SetFont(red);
  struct Stop {
    int dpi;
    int width, height;
    Bounds panel;
    int labelFont;
  } stops[] = {
      {168, 420, 210, {42, 42, 84, 84, -19}, -19},  // -14 at 120 would make -20
      {96, 240, 120, {24, 24, 48, 48, -11}, -11},
      {120, 300, 150, {30, 30, 60, 60, -14}, -14},
  };
  for (const Stop& stop : stops) {
    SCOPED_TRACE(stop.dpi);
    backend.SimulateDpiChange(form, stop.dpi);
    EXPECT_EQ(form->Width(), stop.width);
    EXPECT_EQ(form->Height(), stop.height);
    EXPECT_EQ(Of(panel), stop.panel);
    EXPECT_EQ(label->Font().Height, stop.labelFont);
    EXPECT_EQ(label->Font().Color, clRed);
  }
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
    for (const TListColumn& column : FHistorico->ListaSessoes->Columns()) sum += column.Width;
    EXPECT_EQ(sum, MulDivRound(150 + 150 + 100, dpi, 96));
    EXPECT_EQ(FHistorico->ListaPeriodos->Columns().front().Width, MulDivRound(70, dpi, 96));
    TComponent::Free(FHistorico);
    FHistorico = nullptr;
    TComponent::Free(FLinkhora);
    FLinkhora = nullptr;
  }
}

// With a tariff the history opens wider by the cost's column at every
// scale, still inside a 1280 x 1024 screen (fitted below 288), and narrow
// again once the tariff is gone. An open window keeps its size: the
// columns share it.
TEST_F(Scale, TheHistoryWithATariffOpensWiderByTheCostsColumn) {
  TTariff tariff;
  tariff.PlanCents = 2990;
  for (const int dpi : {72, 96, 144, 192, 288}) {
    SCOPED_TRACE(dpi);
    backend.ScreenDpi = dpi;
    backend.ScreenWorkArea = TRect{0, 0, 1280, 1024};
    CreateMainWindow();
    CreateHistory();
    WriteTariff(tariff);
    FLinkhora->RxSpeedButton7->Click();
    ASSERT_TRUE(FHistorico->Visible());
    const int ppi = FHistorico->PixelsPerInch();
    EXPECT_EQ(ppi, dpi == 288 ? 200 : dpi);
    const auto at = [ppi](int v) { return MulDivRound(v, ppi, 96); };
    EXPECT_EQ(FHistorico->ClientWidth(), at(580));
    EXPECT_LE(FHistorico->WindowRect().Width(), 1280);
    EXPECT_EQ(FHistorico->ListaPeriodos->Width(), at(572) - at(8));
    EXPECT_EQ(FHistorico->ListaPeriodos->Columns().back().Width, at(522) - at(442));
    FHistorico->Hide();
    fakes.registry.RemoveValue(winapi::kHkeyCurrentUser, kSettingsKey, "PrecoPlano");
    FLinkhora->RxSpeedButton7->Click();
    EXPECT_EQ(FHistorico->PixelsPerInch(), dpi == 288 ? 200 : dpi);
    EXPECT_EQ(FHistorico->ClientWidth(), MulDivRound(500, FHistorico->PixelsPerInch(), 96));
    WriteTariff(tariff);
    FHistorico->Refresh();
    EXPECT_EQ(FHistorico->ClientWidth(), MulDivRound(500, FHistorico->PixelsPerInch(), 96));
    int sum = 0;
    for (const TListColumn& column : FHistorico->ListaPeriodos->Columns()) sum += column.Width;
    EXPECT_EQ(sum, MulDivRound(442, FHistorico->PixelsPerInch(), 96));
    TComponent::Free(FHistorico);
    FHistorico = nullptr;
    TComponent::Free(FLinkhora);
    FLinkhora = nullptr;
  }
}

}  // namespace

namespace {

using apptest::C;
using apptest::D;
using apptest::kLog;
using headless::DrawCall;
using headless::TRecordingCanvas;

std::vector<DrawCall> TextsOf(TBarChart& chart) {
  std::vector<DrawCall> texts;
  for (const DrawCall& c : headless::Draw(chart))
    if (c.kind == DrawCall::Text) texts.push_back(c);
  return texts;
}

// The chart of the history at each scale: its numbers have the room their
// font needs, and the day labels never run into each other.
TEST_F(Scale, TheHistorysChartHasRoomForItsTextsAtEachScale) {
  fakes.files.SetFile(kLog, C("05/01/2004 10:00:00") + D("05/01/2004 12:30:00"));
  for (const int dpi : {72, 96, 144, 192}) {
    SCOPED_TRACE(dpi);
    backend.ScreenDpi = dpi;
    CreateMainWindow();
    CreateHistory();
    FLinkhora->RxSpeedButton7->Click();
    TBarChart& chart = *FHistorico->GraficoHoras;
    ASSERT_EQ(chart.Values().size(), 31u);
    const TFont font = chart.Font();
    EXPECT_EQ(font.Height, MulDivRound(-11, dpi, 96));
    const int textHeight = -font.Height;
    const TRect plot = chart.PlotArea();
    // What does not fit, one line a text.
    std::vector<std::string> problems;
    std::vector<DrawCall> days;
    for (const DrawCall& text : TextsOf(chart)) {
      const int width = TRecordingCanvas().TextWidth(text.text, font);
      if (text.rect.Width() < width || text.rect.Height() < textHeight)
        problems.push_back(text.text + ": " + std::to_string(text.rect.Width()) + " x " +
                           std::to_string(text.rect.Height()) + " for " + std::to_string(width) + " x " +
                           std::to_string(textHeight));
      if (text.rect.Top > plot.Bottom)
        days.push_back(text);
      else if (text.rect.Left < 0 || text.rect.Right > plot.Left)  // a number of the scale
        problems.push_back(text.text + ": not left of the plot");
    }
    // The first day, then none touching the one before.
    ASSERT_GE(days.size(), 4u);
    EXPECT_EQ(days.front().text, "1");
    for (std::size_t i = 1; i < days.size(); ++i)
      if (days[i - 1].rect.Right > days[i].rect.Left) problems.push_back(days[i - 1].text + " runs into " + days[i].text);
    EXPECT_EQ(problems, std::vector<std::string>{});
    EXPECT_LE(days.back().rect.Bottom, chart.Height());
    TComponent::Free(FHistorico);
    FHistorico = nullptr;
    TComponent::Free(FLinkhora);
    FLinkhora = nullptr;
  }
}

// A label under each bar where the widest fits one bar's room, else under
// every other bar, every fifth or every tenth; the labels at their bars.
TEST(Chart, LabelsAsOftenAsTheyFit) {
  struct Case {
    int width, fontHeight;
    std::vector<std::string> shown;
  } cases[] = {
      {520, -11, {"1", "2", "3", "29", "30", "31"}},             // 31 x 15 pixels fit 482
      {300, -11, {"1", "3", "5", "27", "29", "31"}},             // every other one: 2 x 262 >= 31 x 15
      {200, -11, {"1", "5", "10", "15", "20", "25", "30"}},      // 1 and 5 four bars apart
      {100, -11, {"1", "10", "20", "30"}},                       // 1 and 10 nine bars apart
      {520, -22, {"1", "3", "5", "27", "29", "31"}},             // the same chart in twice the font
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " " << c.fontHeight);
    TForm form(nullptr);
    auto* chart = new TBarChart(&form, &form);
    chart->SetBounds(0, 0, c.width, 150);
    chart->SetFont(TFont{"MS Sans Serif", c.fontHeight, clWindowText, false});
    std::vector<double> values(31, 1.0);
    std::vector<std::string> labels;
    for (int day = 1; day <= 31; ++day) labels.push_back(std::to_string(day));
    chart->SetData(values, labels);
    std::vector<std::string> days;
    const TRect plot = chart->PlotArea();
    for (const DrawCall& text : TextsOf(*chart))
      if (text.rect.Top > plot.Bottom) {
        days.push_back(text.text);
        const TRect bar = chart->BarRect(std::stoi(text.text) - 1);
        EXPECT_NEAR((text.rect.Left + text.rect.Right) / 2.0, (bar.Left + bar.Right) / 2.0, 1.0) << text.text;
      }
    // The first three and the last three labels (or all of them).
    std::vector<std::string> ends = days;
    if (days.size() > c.shown.size())
      ends = {days[0], days[1], days[2], days[days.size() - 3], days[days.size() - 2], days.back()};
    EXPECT_EQ(ends, c.shown);
  }
}

// No window of ours opens larger than the work area of its screen: a form
// too large at the screen's scale takes the largest scale at which it fits,
// its layout whole; one too large even at 72 is cut to the work area.
TEST_F(Scale, NoWindowOpensLargerThanTheWorkArea) {
  struct Case {
    int dpi;
    TRect work;
    int main, rate, history, sobre;  // the scale each window takes
  } cases[] = {
      {288, {0, 0, 1280, 1024}, 288, 288, 200, 288},  // the history: 996 + 25 of 1024
      {192, {0, 0, 1024, 768}, 192, 192, 149, 192},
      {96, {0, 0, 640, 452}, 96, 96, 85, 96},           // a task bar of 28
      {192, {0, 30, 1280, 1024}, 192, 192, 192, 192},   // at the top: 956 + 25 of 994
      {96, {0, 0, 320, 240}, 81, 72, 72, 83},           // cut: the rate window and the history
  };
  // Each window's controls at 96 on a screen with room for all of them.
  std::map<std::string, std::map<std::string, Bounds>> design;
  auto open = [this] {
    CreateBothWindows();
    CreateHistory();
    FLinkhora->RxSpeedButton7->Click();  // the history
    FLinkhora->RxSpeedButton4->Click();  // the Sobre box
  };
  auto close = [this] {
    TComponent::Free(FSobre);
    TComponent::Free(FHistorico);
    FHistorico = nullptr;
    Close();
  };
  open();
  for (TForm* form : std::initializer_list<TForm*>{FLinkhora, FVelocidade, FHistorico, FSobre})
    design[form->Name] = AllControls(form);
  close();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpi << " on " << c.work.Width() << " x " << c.work.Height());
    backend.ScreenDpi = c.dpi;
    backend.ScreenWorkArea = c.work;
    open();
    ASSERT_NE(FSobre, nullptr);
    for (auto [form, ppi] : {std::pair<TForm*, int>{FLinkhora, c.main}, {FVelocidade, c.rate},
                             {FHistorico, c.history}, {FSobre, c.sobre}}) {
      SCOPED_TRACE(form->Name);
      EXPECT_EQ(form->PixelsPerInch(), ppi);
      const TRect window = form->WindowRect();
      EXPECT_LE(window.Width(), c.work.Width());
      EXPECT_LE(window.Height(), c.work.Height());
      const TRect frame = backend.FrameInsets(*form);
      const auto scale = [d = ppi](int v) { return MulDivRound(v, d, 96); };
      for (const auto& [name, b] : design[form->Name]) {
        Bounds want{scale(b.left), scale(b.top), scale(b.left + b.width) - scale(b.left),
                    scale(b.top + b.height) - scale(b.top), scale(b.fontHeight)};
        if (name == form->Name)
          want = Bounds{form->Left(), form->Top(),
                        std::min(scale(b.width), c.work.Width() - frame.Left - frame.Right),
                        std::min(scale(b.height), c.work.Height() - frame.Top - frame.Bottom), scale(b.fontHeight)};
        if (Control(form, name)->Align() != alNone) {  // they follow their container
          EXPECT_EQ(Of(Control(form, name)).fontHeight, want.fontHeight) << name;
          continue;
        }
        EXPECT_EQ(Of(Control(form, name)), want) << name;
      }
    }
    close();
  }
}

TEST_F(Scale, MovedToAScreenWhereItWouldNotFit) {
  backend.ScreenDpi = 96;
  CreateMainWindow();
  CreateHistory();
  const auto design = AllControls(FHistorico);
  backend.ScreenWorkArea = TRect{1280, 0, 2560, 1024};
  backend.SimulateDpiChange(FHistorico, 288);
  EXPECT_EQ(FHistorico->PixelsPerInch(), 200);
  EXPECT_EQ(FHistorico->Height(), 996);
  EXPECT_EQ(FHistorico->GraficoHoras->Font().Height, -23);
  // Back on a screen with room: the design again.
  backend.ScreenWorkArea = TRect{0, 0, 1280, 1024};
  backend.SimulateDpiChange(FHistorico, 96);
  EXPECT_EQ(AllControls(FHistorico), design);
  TComponent::Free(FHistorico);
  FHistorico = nullptr;
}

// Whatever screens a window crossed and however it was fitted on the way,
// at each stop it is as it would be made there: every rescale starts from
// the design, never from the last stop's rounded values (96 > 144 > 120 > 96
// made the main window 379 x 270; a rate window cut to 320 x 240 came back
// 236 x 287 on a screen with room).
TEST_F(Scale, AtEachStopOfAWalkAcrossScreensAWindowIsAsIfMadeThere) {
  struct Screen {
    int dpi;
    TRect work;
    bool shownAgain = false;  // hidden there and shown again, not moved
  };
  const TRect roomy{0, 0, 8000, 8000};
  const TRect tiny{0, 0, 320, 240};
  const TRect small{0, 0, 640, 452};  // the history at 85
  const TRect sxga{0, 0, 1280, 1024};  // the history at 200 for 288
  struct Walk {
    const char* window;
    bool limit;  // the history with its "% do limite" column, set as it opens
    std::vector<Screen> screens;  // the first one it is made on
  } walks[] = {
      {"FLinkhora", false, {{96, roomy}, {288, roomy}, {96, roomy}, {144, roomy}, {96, roomy}}},
      {"FLinkhora", false, {{96, roomy}, {144, roomy}, {120, roomy}, {96, roomy}}},
      {"FLinkhora", false, {{96, roomy}, {120, roomy}, {144, roomy}, {96, roomy}}},
      {"FLinkhora", false, {{96, roomy}, {120, roomy}, {168, roomy}, {240, roomy}, {96, roomy}}},
      {"FLinkhora", false, {{96, roomy}, {72, roomy}, {96, roomy}}},
      {"FLinkhora", false, {{96, tiny}, {96, roomy}}},
      {"FLinkhora", false, {{96, tiny}, {192, roomy}, {96, roomy}}},
      {"FVelocidade", false, {{96, roomy}, {144, roomy}, {120, roomy}, {96, roomy}}},
      {"FVelocidade", false, {{96, tiny}, {96, roomy}}},
      {"FVelocidade", false, {{96, tiny}, {192, roomy}, {96, roomy}}},
      {"FVelocidade", false, {{96, roomy}, {96, tiny}, {96, roomy, true}}},
      {"FHistorico", false, {{96, roomy}, {144, roomy}, {120, roomy}, {96, roomy}}},
      {"FHistorico", false, {{96, roomy}, {120, roomy}, {168, roomy}, {240, roomy}, {96, roomy}}},
      {"FHistorico", false, {{96, small}, {96, roomy}}},
      {"FHistorico", false, {{96, small}, {192, roomy}, {96, roomy}}},
      {"FHistorico", false, {{96, small}, {96, roomy, true}}},
      {"FHistorico", false, {{96, sxga}, {288, sxga}, {96, sxga}, {192, sxga}}},
      {"FHistorico", true, {{144, roomy}, {96, roomy}, {192, roomy}}},
      {"FHistorico", true, {{96, small}, {192, roomy}, {96, roomy}}},  // set at 85
  };
  auto open = [this](bool limit) {
    if (limit) fakes.registry.SetDword(winapi::kHkeyCurrentUser, kSettingsKey, "LimiteHoras", 20);
    CreateBothWindows();
    CreateHistory();
    FLinkhora->RxSpeedButton7->Click();
  };
  auto close = [this] {
    TComponent::Free(FHistorico);
    FHistorico = nullptr;
    Close();
    ResetLinkhoraModuleState();
    fakes.registry.RemoveValue(winapi::kHkeyCurrentUser, kSettingsKey, "LimiteHoras");
  };
  auto window = [](const std::string& name) -> TForm* {
    for (TForm* form : std::initializer_list<TForm*>{FLinkhora, FVelocidade, FHistorico})
      if (form->Name == name) return form;
    return nullptr;
  };
  for (const Walk& walk : walks) {
    std::ostringstream path;
    for (const Screen& s : walk.screens)
      path << (&s == &walk.screens.front() ? "" : s.shownAgain ? " >> " : " > ") << s.dpi << " on "
           << s.work.Width() << " x " << s.work.Height();
    SCOPED_TRACE(testing::Message() << walk.window << (walk.limit ? " with the limit: " : ": ") << path.str());
    // Each stop as the window is when made there.
    std::vector<std::map<std::string, std::string>> made;
    for (const Screen& s : walk.screens) {
      backend.ScreenDpi = s.dpi;
      backend.ScreenWorkArea = s.work;
      open(walk.limit);
      made.push_back(LayoutOf(window(walk.window)));
      close();
    }
    backend.ScreenDpi = walk.screens.front().dpi;
    backend.ScreenWorkArea = walk.screens.front().work;
    open(walk.limit);
    TForm* form = window(walk.window);
    for (std::size_t i = 1; i < walk.screens.size(); ++i) {
      const Screen& s = walk.screens[i];
      SCOPED_TRACE(testing::Message() << "at stop " << i);
      backend.ScreenWorkArea = s.work;
      if (s.shownAgain) {
        form->Hide();
        form->Show();
      } else {
        backend.SimulateDpiChange(form, s.dpi);
      }
      EXPECT_EQ(form->PixelsPerInch(), std::stoi(made[i].at("ppi")));
      EXPECT_EQ(Differences(LayoutOf(form), made[i]), std::vector<std::string>{});
    }
    close();
  }
}

TEST(Screen, AWindowIsKeptInsideTheWorkArea) {
  const TRect work{0, 0, 1280, 994};
  struct Case {
    TRect window, placed;
  } cases[] = {
      {{100, 100, 600, 500}, {100, 100, 600, 500}},        // inside: left alone
      {{1000, 900, 1500, 1300}, {780, 594, 1280, 994}},    // off the right and bottom: pulled in
      {{-50, -20, 450, 380}, {0, 0, 500, 400}},            // off the left and top
      {{372, 201, 1509, 1008}, {143, 187, 1280, 994}},     // the main window at 288, where it was designed
      {{10, 10, 1510, 1444}, {0, 0, 1280, 994}},           // larger than the screen: cut, from the top left
  };
  for (const Case& c : cases) EXPECT_EQ(KeepInside(c.window, work), c.placed) << c.window.Left << "," << c.window.Top;
  // No work area known: as it is.
  EXPECT_EQ(KeepInside(TRect{-5, -5, 5000, 5000}, TRect{}), (TRect{-5, -5, 5000, 5000}));
  EXPECT_EQ(CentredIn(500, 400, TRect{0, 30, 1280, 1024}), (TRect{390, 327, 890, 727}));
}

}  // namespace

// A window shown later than it was made opens inside the work area the
// screen has when it is shown, not the one it had when it was made.
namespace {

using apptest::AppFixture;

class ShownLater : public AppFixture {
 protected:
  void SetUp() override { backend.ScreenWorkArea = kRoomy; }
  void CloseAll() {
    TComponent::Free(FHistorico);
    TComponent::Free(FVelocidade);
    TComponent::Free(FLinkhora);
    FHistorico = nullptr;
    FVelocidade = nullptr;
    FLinkhora = nullptr;
    ResetLinkhoraModuleState();
  }
  static constexpr TRect kRoomy{0, 0, 8000, 8000};
};

// The history is made at start; the work area shrank before it is opened.
TEST_F(ShownLater, AfterTheWorkAreaShrankAWindowOpensInsideIt) {
  struct Case {
    int dpi;
    TRect work;
  } cases[] = {
      {96, {0, 0, 640, 452}},
      {144, {0, 0, 1024, 740}},
      {96, {-640, 0, 0, 452}},  // a screen left of the primary
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpi << " on " << c.work.Width() << " x " << c.work.Height());
    backend.ScreenDpi = c.dpi;
    // What it takes when made on the small work area.
    backend.ScreenWorkArea = c.work;
    CreateMainWindow();
    CreateHistory();
    const int fitted = FHistorico->PixelsPerInch();
    CloseAll();
    backend.ScreenWorkArea = kRoomy;
    CreateMainWindow();
    CreateHistory();
    backend.ScreenWorkArea = c.work;
    FLinkhora->RxSpeedButton7->Click();
    ASSERT_TRUE(FHistorico->Visible());
    const TRect window = FHistorico->WindowRect();
    EXPECT_LE(window.Width(), c.work.Width());
    EXPECT_LE(window.Height(), c.work.Height());
    EXPECT_EQ(FHistorico->PixelsPerInch(), fitted);
    CloseAll();
  }
}

}  // namespace
