// The transfer-rate window: bytes sent and received in total, in the last
// second, in the last minute and since the last "Analizar", in bytes or
// kilobytes, from the main window's DialUp statistics.
#pragma once

#include <cstdint>
#include <string>

#include "dialup/DialUp.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"

class TFVelocidade : public TForm {
 public:
  // Reads the statistics of `dialUp` (the main window's), which outlives it.
  TFVelocidade(TComponent* AOwner, TDialUp* dialUp);

  TDialUp* const DialUp;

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
