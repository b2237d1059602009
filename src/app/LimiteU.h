// The "Limite mensal" box: the hours a billing cycle may use, the day it
// starts and the share at which the user is warned. What does not read is
// refused in the box, with what each field takes, and nothing is saved.
#pragma once

#include <string>

#include "log/ConnectionNames.h"
#include "log/Cycle.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"

class TFLimite : public TForm {
 public:
  explicit TFLimite(TComponent* AOwner);
  ~TFLimite() override;

  TLabel* LabelHoras;
  TEdit* EditHoras;
  TLabel* LabelDia;  // the day the cycle starts
  TEdit* EditDia;
  TLabel* LabelAviso;  // the share at which to warn
  TEdit* EditAviso;
  // Offered only where RAS has a hang-up.
  TLabel* LabelConexao;
  // "Todas", then the connections the logs have seen: whose sessions count.
  TComboBox* ComboConexao;
  TCheckBox* CaixaDesconectar;  // "Desconectar ao atingir o limite"
  TLabel* LabelRecusa;  // what was refused
  TBitBtn* BotaoOK;
  TBitBtn* BotaoCancelar;

  // The fields show these, with no refusal; the hang-up's box only where
  // it is `hangUpOffered`.
  // The connections to choose from: `names`, and the one of the settings.
  void ShowSettings(const TLimitSettings& settings, bool hangUpOffered = false, const TNames& names = {});
  // What OK saved last.
  TLimitSettings Settings;
  // OK saved new settings.
  TNotifyEvent OnSaved;

  void OKClick(TObject* Sender);
  void CancelarClick(TObject* Sender);
};

extern TFLimite* FLimite;
// The choice that counts every connection.
extern const char* const kAllConnections;

// The settings the three fields' texts make; or, for the first field that
// does not read, what it takes (the settings then untouched).
std::string ReadLimitInput(const std::string& hours, const std::string& startDay, const std::string& warnPercent,
                           TLimitSettings& settings);
