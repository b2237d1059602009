#include "app/TarifaU.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "app/SettingsBox.h"
#include "vcl/SysUtils.h"

TFTarifa* FTarifa = nullptr;

namespace {
const char* const kDayNames[7] = {"Domingo", "Segunda", "Ter\xE7" "a", "Quarta", "Quinta", "Sexta", "S\xE1" "bado"};

// The layout at 96 pixels per inch.
using settings_box::kGap;
using settings_box::kMargin;
using settings_box::Trimmed;
constexpr int kFieldWidth = 84;
constexpr int kColumnGap = 24;
constexpr int kPitch = 28;

// What a money field takes, in the user's own currency.
std::string MoneyRefusal(const char* field) {
  return std::string(field) + ": digite um valor de at\xE9 " + MoneyTyped(kMaxCents) + ", como " + MoneyTyped(2990) +
         " (vazio = nada).";
}
const char* const kReducedDearer = "Pre\xE7o da hora reduzida: n\xE3o pode passar do pre\xE7o da hora.";
const char* const kIncrementRefused =
    "Cobran\xE7" "a: digite os minutos de cada bloco, de 0 a 60 (0 = por segundo), ou segundos, como 30 s.";
std::string HoursRefusal(int day) {
  return std::string(kDayNames[day]) + ": digite horas inteiras, como 00-06,14-24 (vazio = nenhuma).";
}

// Minutes, or seconds followed by "s"; 0 minutes is by the second.
bool ReadIncrement(const std::string& typed, std::uint32_t& seconds) {
  std::string text = Trimmed(typed);
  const bool inSeconds = !text.empty() && (text.back() == 's' || text.back() == 'S');
  if (inSeconds) text = Trimmed(text.substr(0, text.size() - 1));
  if (text.empty() || text.size() > 4 || !std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
      }))
    return false;
  const std::uint32_t n = static_cast<std::uint32_t>(std::stoul(text));
  if (inSeconds) {
    if (n < 1 || n > kMaxIncrementSeconds) return false;
    seconds = n;
  } else {
    if (n > kMaxIncrementSeconds / 60) return false;
    seconds = n == 0 ? 1 : n * 60;
  }
  return true;
}

std::string IncrementText(std::uint32_t seconds) {
  if (seconds <= 1) return "0";
  if (seconds % 60 == 0) return std::to_string(seconds / 60);
  return std::to_string(seconds) + " s";
}

std::string MoneyField(std::uint32_t cents) { return cents == 0 ? "" : MoneyTyped(cents); }
}  // namespace

std::string ReadTariffInput(const TTariffInput& input, TTariff& tariff) {
  TTariff read;
  const struct {
    const std::string& text;
    std::uint32_t& cents;
    const char* name;
  } money[] = {
      {input.Plan, read.PlanCents, "Pre\xE7o do plano"},
      {input.Excess, read.ExcessHourCents, "Hora al\xE9m do limite"},
      {input.Hour, read.HourCents, "Pre\xE7o da hora"},
      {input.Reduced, read.ReducedHourCents, "Pre\xE7o da hora reduzida"},
      {input.Connection, read.ConnectionCents, "Taxa por conex\xE3o"},
  };
  for (const auto& m : money)
    if (!ReadMoney(m.text, m.cents)) return MoneyRefusal(m.name);
  if (read.ReducedHourCents > read.HourCents) return kReducedDearer;
  if (!ReadIncrement(input.Increment, read.IncrementSeconds)) return kIncrementRefused;
  for (int day = 0; day < 7; ++day)
    if (!ReadHours(input.ReducedHours[static_cast<std::size_t>(day)], read.ReducedHours[static_cast<std::size_t>(day)]))
      return HoursRefusal(day);
  tariff = read;
  return {};
}

TTariffInput TariffInputOf(const TTariff& t) {
  TTariffInput input{MoneyField(t.PlanCents),       MoneyField(t.ExcessHourCents), MoneyField(t.HourCents),
                     MoneyField(t.ReducedHourCents), MoneyField(t.ConnectionCents), IncrementText(t.IncrementSeconds),
                     {}};
  for (std::size_t day = 0; day < 7; ++day) input.ReducedHours[day] = HoursText(t.ReducedHours[day]);
  return input;
}

TFTarifa::TFTarifa(TComponent* AOwner) : TForm(AOwner) {
  settings_box::Frame(*this, "FTarifa", "Tarifa");

  const char* const captions[] = {"Pre\xE7o do plano por ciclo:",
                                  "Cada hora al\xE9m do limite:",
                                  "Pre\xE7o da hora:",
                                  "Pre\xE7o da hora no per\xEDodo reduzido:",
                                  "Taxa por conex\xE3o:",
                                  "Cobrar a cada (minutos; 0 = por segundo):"};
  const char* const periodCaption = "Per\xED" "odo reduzido (horas):";
  // Laid out from the texts' widths in the box's font, as the limit's box:
  // a wider face moves the fields right and widens the box.
  const settings_box::TMeasure textWidth(Font());
  int widest = 0, widestDay = 0;
  for (const char* caption : captions) widest = std::max(widest, textWidth(caption));
  for (const char* day : kDayNames) widestDay = std::max(widestDay, textWidth(std::string(day) + ":"));
  const int fieldLeft = kMargin + widest + kGap;
  const int dayLeft = fieldLeft + kFieldWidth + kColumnGap;
  const int dayFieldLeft = dayLeft + widestDay + kGap;
  int width = std::max(dayFieldLeft + kFieldWidth, dayLeft + textWidth(periodCaption)) + kMargin;
  // The longest refusal in the two lines its label has.
  std::vector<std::string> refusals = {MoneyRefusal("Pre\xE7o da hora reduzida"), kReducedDearer, kIncrementRefused};
  for (int day = 0; day < 7; ++day) refusals.push_back(HoursRefusal(day));
  width = std::max(width, textWidth.RefusalWidth(refusals));
  const int rowsBottom = 14 + 7 * kPitch + kPitch;
  SetClientSize(width, rowsBottom + 26 + 8 + 25 + 12);

  int tabOrder = 0;
  auto field = [this, &tabOrder](const std::string& name, const std::string& caption, int labelLeft, int editLeft,
                                 int top) {
    TField f;
    f.Label = Place<TLabel>(this, this, ("Label" + name).c_str(), caption, labelLeft, top + 3);
    f.Edit = new TEdit(this, this);
    f.Edit->Name = "Edit" + name;
    f.Edit->SetBounds(editLeft, top, kFieldWidth, 21);
    f.Edit->MaxLength = 24;
    f.Edit->TabOrder = tabOrder++;
    return f;
  };
  TField* left[] = {&Plano, &Excedente, &Hora, &Reduzida, &Conexao, &Incremento};
  const char* leftNames[] = {"Plano", "Excedente", "Hora", "Reduzida", "Conexao", "Incremento"};
  for (int i = 0; i < 6; ++i) *left[i] = field(leftNames[i], captions[i], kMargin, fieldLeft, 14 + i * kPitch);
  LabelPeriodo = Place<TLabel>(this, this, "LabelPeriodo", periodCaption, dayLeft, 17);
  const char* dayNames[7] = {"Dom", "Seg", "Ter", "Qua", "Qui", "Sex", "Sab"};
  // Monday first on screen, as a week reads; Sunday last.
  for (int row = 0; row < 7; ++row) {
    const int day = (row + 1) % 7;
    Dias[static_cast<std::size_t>(day)] = field(std::string("Periodo") + dayNames[day], std::string(kDayNames[day]) + ":",
                                                dayLeft, dayFieldLeft, 14 + (row + 1) * kPitch);
  }

  LabelRecusa = settings_box::PlaceRefusal(*this, rowsBottom, width);
  const settings_box::TButtons buttons = settings_box::PlaceButtons(*this, rowsBottom + 34, width, tabOrder);
  BotaoOK = buttons.OK;
  BotaoCancelar = buttons.Cancelar;
  BotaoOK->SetOnClick(MakeMethod<&TFTarifa::OKClick>(this));
  BotaoCancelar->SetOnClick(MakeMethod<&TFTarifa::CancelarClick>(this));
}

TFTarifa::~TFTarifa() {
  if (FTarifa == this) FTarifa = nullptr;
}

void TFTarifa::ShowTariff(const std::optional<TTariff>& tariff) {
  Tariff = tariff.value_or(TTariff{});
  const TTariffInput input = TariffInputOf(Tariff);
  Plano.Edit->SetText(input.Plan);
  Excedente.Edit->SetText(input.Excess);
  Hora.Edit->SetText(input.Hour);
  Reduzida.Edit->SetText(input.Reduced);
  Conexao.Edit->SetText(input.Connection);
  Incremento.Edit->SetText(input.Increment);
  for (std::size_t day = 0; day < 7; ++day) Dias[day].Edit->SetText(input.ReducedHours[day]);
  LabelRecusa->SetCaption("");
}

TTariffInput TFTarifa::Input() const {
  TTariffInput input{Plano.Edit->Text(),    Excedente.Edit->Text(), Hora.Edit->Text(),
                     Reduzida.Edit->Text(), Conexao.Edit->Text(),   Incremento.Edit->Text(), {}};
  for (std::size_t day = 0; day < 7; ++day) input.ReducedHours[day] = Dias[day].Edit->Text();
  return input;
}

void TFTarifa::OKClick(TObject*) {
  TTariff read;
  const std::string refused = ReadTariffInput(Input(), read);
  LabelRecusa->SetCaption(refused);
  if (!refused.empty()) return;
  // A registry that refuses it raises here: the box stays, with what was typed.
  WriteTariff(read);
  const bool changed = !(read == Tariff);
  Tariff = read;
  ModalResult = kIdOk;
  Close();
  if (changed && OnSaved) OnSaved(this);
}

void TFTarifa::CancelarClick(TObject*) {
  ModalResult = kIdCancel;
  Close();
}
