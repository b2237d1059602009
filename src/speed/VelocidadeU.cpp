#include "speed/VelocidadeU.h"

#include <bit>

#include "dialup/DialUp.h"
#include "res/resource.h"
#include "vcl/SysUtils.h"

TFVelocidade* FVelocidade = nullptr;

std::string UnitSuffix = " ";
std::int32_t UnitDivisor = 1;
std::int32_t XmitOlder = 0;
std::int32_t XmitNewer = 0;
std::int32_t XmitAtMinute = 0;
std::int32_t XmitPartial = 0;
std::int32_t RecvOlder = 0;
std::int32_t RecvNewer = 0;
std::int32_t RecvAtMinute = 0;
std::int32_t RecvPartial = 0;

namespace {
const char* const kBytes = "bytes";
const char* const kPerSecond = "bytes/segundos";
const char* const kPerMinute = "bytes/minutos";
const char* const kKBytesCaption = "KBytes";
const char* const kBytesCaption = "Bytes";

// The counters are unsigned; a sample of 2 GB or more reads as negative.
std::int32_t AsSample(std::uint32_t counter) { return std::bit_cast<std::int32_t>(counter); }

// 32-bit wrap-around sums without signed overflow.
std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
  return std::bit_cast<std::int32_t>(std::bit_cast<std::uint32_t>(a) + std::bit_cast<std::uint32_t>(b));
}
std::int32_t WrapSub(std::int32_t a, std::int32_t b) {
  return std::bit_cast<std::int32_t>(std::bit_cast<std::uint32_t>(a) - std::bit_cast<std::uint32_t>(b));
}

// The label text: "#,###" of the value in the unit in force, then the unit.
std::string RateText(std::int32_t value, const char* unitWord) {
  return FormatFloatThousands(static_cast<double>(value) / UnitDivisor) + UnitSuffix + unitWord;
}
}  // namespace

void ResetVelocidadeModuleState() {
  UnitSuffix = " ";
  UnitDivisor = 1;
  XmitOlder = XmitNewer = XmitAtMinute = XmitPartial = 0;
  RecvOlder = RecvNewer = RecvAtMinute = RecvPartial = 0;
}

// ---------------------------------------------------------------- the window

TFVelocidade::TFVelocidade(TComponent* AOwner, TDialUp* dialUp, TLinkUp linkUp)
    : TForm(AOwner), DialUp(dialUp), LinkUp(linkUp) {
  Name = "FVelocidade";
  SetCaption("Taxa real de conex\xE3o");
  BorderStyle = bsSingle;
  BorderIconSystemMenu = true;
  BorderIconMinimize = true;
  BorderIconMaximize = false;
  FormStyle = fsStayOnTop;
  Position = poDefault;
  SetClientSize(236, 295);
  SetColor(clBtnFace);
  SetFont(TFont{"MS Sans Serif", -11, clWindowText, false});
  OnCreate = MakeMethod<&TFVelocidade::FormCreate>(this);

  auto group = [this](const char* name, const char* caption, int top, int tabOrder) {
    auto* g = new TGroupBox(this, this);
    g->Name = name;
    g->SetCaption(caption);
    g->SetBounds(10, top, 217, 120);
    g->TabOrder = tabOrder;
    return g;
  };
  // The labels fit their text.
  auto label = [this](const char* name, TControl* parent, const char* caption, int top, bool bold) {
    auto* lb = Place<TLabel>(this, parent, name, caption, 15, top);
    if (bold) {
      TFont font = lb->Font();
      font.Bold = true;
      lb->SetFont(font);
    }
    return lb;
  };
  auto button = [this](const char* name, const char* caption, int left, int tabOrder, int glyph) {
    auto* b = Place<TBitBtn>(this, this, name, caption, left, 261, 103, 25);
    b->TabOrder = tabOrder;
    b->Glyph = glyph;
    b->NumGlyphs = 2;  // normal, disabled
    return b;
  };
  auto timer = [this](const char* name, std::uint32_t interval, TNotifyEvent onTimer) {
    auto* t = new TTimer(this);
    t->Name = name;
    t->SetInterval(interval);
    t->SetEnabled(true);
    t->SetOnTimer(onTimer);
    return t;
  };

  GroupBox2 = group("GroupBox2", " Enviados ", 5, 0);
  E_Total = label("E_Total", GroupBox2, "0 bytes", 20, false);
  E_Segundos = label("E_Segundos", GroupBox2, "0 bytes/segundos", 45, false);
  E_Minutos = label("E_Minutos", GroupBox2, "0 bytes/minuto", 70, false);
  E_Parcial = label("E_Parcial", GroupBox2, "0 bytes", 95, true);
  GroupBox1 = group("GroupBox1", " Recebidos ", 132, 1);
  R_Total = label("R_Total", GroupBox1, "0 bytes", 20, false);
  R_Segundos = label("R_Segundos", GroupBox1, "0 bytes/segundos", 45, false);
  R_Minutos = label("R_Minutos", GroupBox1, "0 bytes/minuto", 70, false);
  R_Parcial = label("R_Parcial", GroupBox1, "0 bytes", 95, true);
  BitBtn1 = button("BitBtn1", "Analizar", 10, 2, IDB_BTN_ANALIZAR);
  BitBtn1->SetOnClick(MakeMethod<&TFVelocidade::BitBtn1Click>(this));
  BitBtn2 = button("BitBtn2", kBytesCaption, 124, 3, IDB_BTN_UNITS);
  BitBtn2->SetOnClick(MakeMethod<&TFVelocidade::BitBtn2Click>(this));
  Timer1 = timer("Timer1", 1000, MakeMethod<&TFVelocidade::Timer1Timer>(this));
  Timer2 = timer("Timer2", 60000, MakeMethod<&TFVelocidade::Timer2Timer>(this));
}

void TFVelocidade::FormCreate(TObject*) {
  UnitSuffix = " ";
  UnitDivisor = 1;
  lastReadOk_ = DialUp->SwitchStatistics(true, true);
}

bool TFVelocidade::Read() {
  lastReadOk_ = DialUp->ReadStatistics();
  return lastReadOk_;
}

// One read for all the seconds nobody saw. The partial counts are sums of
// differences, so they come out whole; the last second's growth is unknown
// and taken as none.
void TFVelocidade::CatchUp() {
  // Cleared first: a tick nested in the read (NT) marks its second again.
  unread_ = false;
  if (!Read()) return;
  const std::int32_t xmit = AsSample(DialUp->BytesXmit());
  const std::int32_t recv = AsSample(DialUp->BytesRecv());
  XmitPartial = WrapAdd(XmitPartial, WrapSub(xmit, XmitNewer));
  RecvPartial = WrapAdd(RecvPartial, WrapSub(recv, RecvNewer));
  XmitOlder = XmitNewer = xmit;
  RecvOlder = RecvNewer = recv;
  ShowSecondFigures();
}

void TFVelocidade::ShowSecondFigures() {
  E_Total->SetCaption(RateText(XmitOlder, kBytes));
  R_Total->SetCaption(RateText(RecvOlder, kBytes));
  E_Segundos->SetCaption(RateText(WrapSub(XmitNewer, XmitOlder), kPerSecond));
  R_Segundos->SetCaption(RateText(WrapSub(RecvNewer, RecvOlder), kPerSecond));
  E_Parcial->SetCaption(RateText(XmitPartial, kBytes));
  R_Parcial->SetCaption(RateText(RecvPartial, kBytes));
}

void TFVelocidade::Timer1Timer(TObject*) {
  const bool up = LinkUp();
  const bool cameUp = up && !linkWasUp_;
  linkWasUp_ = up;
  ++ticksSinceMinute_;
  // Hidden, the minute figures need the samples of the two seconds around
  // the minute tick (on NT it runs inside this tick's read and sees the one
  // before), a new link its baseline and a link gone its last figures.
  if (up && !Visible() && !cameUp && ticksSinceMinute_ < kSecondsBeforeMinute) {
    unread_ = true;
    return;
  }
  if (unread_) {
    CatchUp();
    return;
  }
  bool ok = lastReadOk_;  // no connection: the counters stand still
  // On NT this lets messages run, so a nested tick may move the samples on
  // before we get back: everything below works from the state it left.
  if (up) ok = Read();
  if (!ok) return;

  // The labels show the previous tick; this tick's figures appear at the next.
  ShowSecondFigures();

  XmitOlder = XmitNewer;
  RecvOlder = RecvNewer;
  XmitNewer = AsSample(DialUp->BytesXmit());
  RecvNewer = AsSample(DialUp->BytesRecv());

  XmitPartial = WrapAdd(XmitPartial, WrapSub(XmitNewer, XmitOlder));
  RecvPartial = WrapAdd(RecvPartial, WrapSub(RecvNewer, RecvOlder));
}

void TFVelocidade::Timer2Timer(TObject*) {
  ticksSinceMinute_ = 0;
  if (unread_) CatchUp();  // it came early
  E_Minutos->SetCaption(RateText(WrapSub(XmitNewer, XmitAtMinute), kPerMinute));
  R_Minutos->SetCaption(RateText(WrapSub(RecvNewer, RecvAtMinute), kPerMinute));
  XmitAtMinute = XmitNewer;
  RecvAtMinute = RecvNewer;
}

void TFVelocidade::SetVisible(bool value) {
  if (value && !Visible() && unread_) CatchUp();
  TForm::SetVisible(value);
}

void TFVelocidade::BitBtn1Click(TObject*) {
  XmitPartial = 0;
  RecvPartial = 0;
}

void TFVelocidade::BitBtn2Click(TObject*) {
  if (BitBtn2->Caption() == kKBytesCaption) {
    UnitSuffix = " ";
    UnitDivisor = 1;
    BitBtn2->SetCaption(kBytesCaption);
  } else {
    UnitSuffix = " K";
    UnitDivisor = 1024;
    BitBtn2->SetCaption(kKBytesCaption);
  }
}
