#include "app/LimiteU.h"

#include <algorithm>
#include <cctype>

#include "app/SettingsBox.h"
#include "vcl/SysUtils.h"

TFLimite* FLimite = nullptr;
const char* const kAllConnections = "Todas";

namespace {
const char* const kHoursRefused = "Horas por ciclo: digite um n\xFAmero inteiro de 0 a 744 (0 = sem limite).";
const char* const kDayRefused = "Dia de in\xED" "cio: digite um dia de 1 a 28.";
const char* const kShareRefused = "Aviso: digite uma porcentagem de 1 a 100.";

using settings_box::kGap;
using settings_box::kMargin;
using settings_box::Trimmed;

// The layout at 96 pixels per inch: the fields no further left than this.
constexpr int kFieldLeft = 250;
constexpr int kFieldWidth = 66;

// Digits only: no sign, no fraction, nothing else. A long run of digits
// is out of every range anyway.
bool ReadWhole(const std::string& text, int low, int high, int& value) {
  if (text.empty() || text.size() > 6) return false;
  int n = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    n = n * 10 + (c - '0');
  }
  if (n < low || n > high) return false;
  value = n;
  return true;
}
}  // namespace

std::string ReadLimitInput(const std::string& hours, const std::string& startDay, const std::string& warnPercent,
                           TLimitSettings& settings) {
  TLimitSettings read;
  if (!ReadWhole(Trimmed(hours), 0, kMaxLimitHours, read.Hours)) return kHoursRefused;
  if (!ReadWhole(Trimmed(startDay), 1, kMaxStartDay, read.StartDay)) return kDayRefused;
  // "80%" reads as 80: the field's label speaks of a share.
  std::string share = Trimmed(warnPercent);
  if (!share.empty() && share.back() == '%') share = Trimmed(share.substr(0, share.size() - 1));
  if (!ReadWhole(share, 1, 100, read.WarnPercent)) return kShareRefused;
  settings = read;
  return {};
}

TFLimite::TFLimite(TComponent* AOwner) : TForm(AOwner) {
  settings_box::Frame(*this, "FLimite", "Limite mensal");

  const char* const captions[] = {"Horas por ciclo (0 = sem limite):", ("Dia do m\xEAs em que o ciclo come\xE7" "a (1 a 28):"),
                                  "Avisar ao chegar a (% do limite):"};
  // Laid out from the texts' widths in the box's font.
  const settings_box::TMeasure textWidth(Font());
  int widest = 0;
  for (const char* caption : captions) widest = std::max(widest, textWidth(caption));
  const int fieldLeft = std::max(kFieldLeft, kMargin + widest + kGap);
  int width = fieldLeft + kFieldWidth + kMargin;
  width = std::max(width, textWidth.RefusalWidth({kHoursRefused, kDayRefused, kShareRefused}));
  SetClientSize(width, 230);

  auto label = [this](const char* name, const char* caption, int top) {
    return Place<TLabel>(this, this, name, caption, kMargin, top);
  };
  auto edit = [this, fieldLeft](const char* name, int top, int tabOrder) {
    auto* e = new TEdit(this, this);
    e->Name = name;
    e->SetBounds(fieldLeft, top, kFieldWidth, 21);
    e->MaxLength = 5;
    e->TabOrder = tabOrder;
    return e;
  };
  LabelHoras = label("LabelHoras", captions[0], 17);
  EditHoras = edit("EditHoras", 14, 0);
  LabelDia = label("LabelDia", captions[1], 47);
  EditDia = edit("EditDia", 44, 1);
  LabelAviso = label("LabelAviso", captions[2], 77);
  EditAviso = edit("EditAviso", 74, 2);
  const char* const connectionCaption = "Contar as conex\xF5" "es:";
  LabelConexao = label("LabelConexao", connectionCaption, 107);
  const int comboLeft = kMargin + textWidth(connectionCaption) + kGap;
  ComboConexao = new TComboBox(this, this);
  ComboConexao->Name = "ComboConexao";
  ComboConexao->SetBounds(comboLeft, 104, width - kMargin - comboLeft, 160);
  ComboConexao->TabOrder = 3;
  CaixaDesconectar = new TCheckBox(this, this);
  CaixaDesconectar->Name = "CaixaDesconectar";
  CaixaDesconectar->SetCaption("Desconectar ao atingir o limite");
  CaixaDesconectar->SetBounds(kMargin, 134, width - 2 * kMargin, 19);
  CaixaDesconectar->TabOrder = 4;
  LabelRecusa = settings_box::PlaceRefusal(*this, 162, width);
  // OK and Cancelar at the right, under the fields.
  const settings_box::TButtons buttons = settings_box::PlaceButtons(*this, 194, width, 5);
  BotaoOK = buttons.OK;
  BotaoCancelar = buttons.Cancelar;
  BotaoOK->SetOnClick(MakeMethod<&TFLimite::OKClick>(this));
  BotaoCancelar->SetOnClick(MakeMethod<&TFLimite::CancelarClick>(this));
}

TFLimite::~TFLimite() {
  if (FLimite == this) FLimite = nullptr;
}

void TFLimite::ShowSettings(const TLimitSettings& settings, bool hangUpOffered, const TNames& names) {
  Settings = settings;
  std::vector<std::string> items{kAllConnections};
  for (const std::string& name : names)
    if (std::find(items.begin() + 1, items.end(), name) == items.end()) items.push_back(name);
  if (!settings.Connection.empty() && std::find(items.begin() + 1, items.end(), settings.Connection) == items.end())
    items.push_back(settings.Connection);
  ComboConexao->SetItems(items);
  const auto chosen = std::find(items.begin() + 1, items.end(), settings.Connection);
  ComboConexao->SetItemIndex(settings.Connection.empty() || chosen == items.end()
                                 ? 0
                                 : static_cast<int>(chosen - items.begin()));
  CaixaDesconectar->SetVisible(hangUpOffered);
  CaixaDesconectar->SetChecked(hangUpOffered && settings.HangUp);
  EditHoras->SetText(std::to_string(settings.Hours));
  EditDia->SetText(std::to_string(settings.StartDay));
  EditAviso->SetText(std::to_string(settings.WarnPercent));
  LabelRecusa->SetCaption("");
}

void TFLimite::OKClick(TObject*) {
  TLimitSettings read;
  const std::string refused = ReadLimitInput(EditHoras->Text(), EditDia->Text(), EditAviso->Text(), read);
  LabelRecusa->SetCaption(refused);
  if (!refused.empty()) return;
  // Not offered, it stays as it was.
  read.HangUp = CaixaDesconectar->Visible() ? CaixaDesconectar->Checked() : Settings.HangUp;
  read.Connection = ComboConexao->ItemIndex() > 0 ? ComboConexao->Text() : std::string();
  // A registry that refuses them raises here: the box stays, with what was typed.
  WriteLimitSettings(read);
  const bool changed = !(read == Settings);
  Settings = read;
  ModalResult = kIdOk;
  Close();
  if (changed && OnSaved) OnSaved(this);
}

void TFLimite::CancelarClick(TObject*) {
  ModalResult = kIdCancel;
  Close();
}
