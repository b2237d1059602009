// The "Limite mensal" box: the hours a billing cycle may use, the day it
// starts and the share at which the user is warned. What does not read is
// refused in the box, with what each field takes, and nothing is saved.
#pragma once

#include <string>

#include "log/Cycle.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"

class TFLimite : public TForm {
 public:
  explicit TFLimite(TComponent* AOwner);
  ~TFLimite() override;

  TLabel* Label1;  // hours
  TEdit* Edit1;
  TLabel* Label2;  // start day
  TEdit* Edit2;
  TLabel* Label3;  // warning share
  TEdit* Edit3;
  TLabel* Label4;  // what was refused
  TBitBtn* BitBtn1;  // "OK"
  TBitBtn* BitBtn2;  // "Cancelar"

  // The fields show these, with no refusal.
  void ShowSettings(const TLimitSettings& settings);
  // What OK saved last.
  TLimitSettings Settings;
  // OK saved new settings.
  TNotifyEvent OnSaved;

  void BitBtn1Click(TObject* Sender);
  void BitBtn2Click(TObject* Sender);
};

extern TFLimite* FLimite;

// The settings the three fields' texts make; or, for the first field that
// does not read, what it takes (the settings then untouched).
std::string ReadLimitInput(const std::string& hours, const std::string& startDay, const std::string& warnPercent,
                           TLimitSettings& settings);
