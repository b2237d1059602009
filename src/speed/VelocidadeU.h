// The transfer-rate window: bytes sent and received in total, in the last
// second, in the last minute and since the last "Analizar", in bytes or
// kilobytes, from the main window's DialUp statistics.
#pragma once

#include <cstdint>
#include <string>

#include "dialup/DialUp.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"

// The counters are read only for figures someone may see: every second
// while the window is shown and a connection is listed; while it is hidden,
// at the two seconds around each minute tick, when a connection comes or
// goes, and when it is shown again; with no connection listed, not at all (a
// link that is down moves no bytes). The totals, the minute figures and the
// partial counts so come out as if every second had been read; the second
// before a catch-up nobody saw, so its figure is 0 until the next read.
class TFVelocidade : public TForm {
 public:
  // Whether a connection is listed (the connection log's open session).
  using TLinkUp = TEvent<bool()>;

  // Reads the statistics of `dialUp` (the main window's), which outlives it,
  // and asks `linkUp` (assigned) whether a connection is listed.
  TFVelocidade(TComponent* AOwner, TDialUp* dialUp, TLinkUp linkUp);

  TDialUp* const DialUp;
  const TLinkUp LinkUp;

  // Components, in creation order.
  TGroupBox* GroupBox2;  // " Enviados "
  TLabel* E_Total;
  TLabel* E_Segundos;
  TLabel* E_Minutos;
  TLabel* E_Parcial;
  TGroupBox* GroupBox1;  // " Recebidos "
  TLabel* R_Total;
  TLabel* R_Segundos;
  TLabel* R_Minutos;
  TLabel* R_Parcial;
  TBitBtn* BitBtn1;  // "Analizar"
  TBitBtn* BitBtn2;  // unit toggle: names the unit in force
  TTimer* Timer1;    // 1 s: read the counters
  TTimer* Timer2;    // 1 min: minute labels

  // Handlers.
  void FormCreate(TObject* Sender);
  void Timer1Timer(TObject* Sender);
  void Timer2Timer(TObject* Sender);
  void BitBtn1Click(TObject* Sender);
  void BitBtn2Click(TObject* Sender);

  // Shown again: the figures are brought up to now first.
  void SetVisible(bool value) override;

 private:
  bool Read();
  void CatchUp();
  void ShowSecondFigures();

  // Seconds have gone by with a connection listed and no read.
  bool unread_ = false;
  // A connection was listed at the last one-second tick.
  bool linkWasUp_ = false;
  // One-second ticks since the last minute tick (or the start).
  int ticksSinceMinute_ = 0;
  static constexpr int kSecondsBeforeMinute = 59;
  // What the last read answered; the counters of a link that is down stand
  // still, so a tick without a read takes that answer again.
  bool lastReadOk_ = false;
};

extern TFVelocidade* FVelocidade;

// Module-level samples and unit choice. The samples are the unsigned
// counters of DialUp taken bit for bit as signed 32-bit numbers; every sum
// and difference wraps around.
extern std::string UnitSuffix;    // " " or " K"
extern std::int32_t UnitDivisor;  // 1 or 1024
extern std::int32_t XmitOlder;
extern std::int32_t XmitNewer;
extern std::int32_t XmitAtMinute;
extern std::int32_t XmitPartial;
extern std::int32_t RecvOlder;
extern std::int32_t RecvNewer;
extern std::int32_t RecvAtMinute;
extern std::int32_t RecvPartial;

// Back to the state at program start (for tests).
void ResetVelocidadeModuleState();
