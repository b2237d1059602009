// The "Tarifa" box: what the access plan charges (the plan's price per
// cycle and each hour beyond the allowance, the hour's price and the cheaper
// one of a period given per weekday, a charge per connection, the billing
// increment). Money is typed and shown as the regional currency settings
// write it. What does not read is refused in the box, with what the field
// takes, and nothing is saved.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "log/Tariff.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"

// The box's texts, field by field.
struct TTariffInput {
  std::string Plan, Excess, Hour, Reduced, Connection, Increment;
  std::array<std::string, 7> ReducedHours;  // Sunday first
};

// The tariff the texts make; or, for the first field that does not read,
// what it takes (the tariff then untouched).
std::string ReadTariffInput(const TTariffInput& input, TTariff& tariff);
// The texts that show a tariff and read back as it.
TTariffInput TariffInputOf(const TTariff& tariff);

class TFTarifa : public TForm {
 public:
  explicit TFTarifa(TComponent* AOwner);
  ~TFTarifa() override;

  // A label and its field, in the order of the tab.
  struct TField {
    TLabel* Label;
    TEdit* Edit;
  };
  TField Plano, Excedente, Hora, Reduzida, Conexao, Incremento;
  TLabel* LabelPeriodo;  // the days' fields' title
  std::array<TField, 7> Dias;  // the cheap hours, Sunday first
  TLabel* LabelRecusa;  // what was refused
  TBitBtn* BotaoOK;
  TBitBtn* BotaoCancelar;

  // The fields show this tariff (or none: every field blank), with no refusal.
  void ShowTariff(const std::optional<TTariff>& tariff);
  TTariffInput Input() const;
  // What OK saved last.
  TTariff Tariff;
  // OK saved a new tariff.
  TNotifyEvent OnSaved;

  void OKClick(TObject* Sender);
  void CancelarClick(TObject* Sender);
};

extern TFTarifa* FTarifa;
