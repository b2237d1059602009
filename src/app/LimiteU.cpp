#include "app/LimiteU.h"

#include <cctype>

#include "vcl/SysUtils.h"

TFLimite* FLimite = nullptr;

namespace {
const char* const kHoursRefused = "Horas por ciclo: digite um n\xFAmero inteiro de 0 a 744 (0 = sem limite).";
const char* const kDayRefused = "Dia de in\xED" "cio: digite um dia de 1 a 28.";
const char* const kShareRefused = "Aviso: digite uma porcentagem de 1 a 100.";

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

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
  Name = "FLimite";
  SetCaption("Limite mensal");
  BorderStyle = bsDialog;
  BorderIconMinimize = false;
  BorderIconMaximize = false;
  FormStyle = fsStayOnTop;
  Position = poScreenCenter;
  SetClientSize(330, 172);
  SetColor(clBtnFace);
  SetFont(TFont{"MS Sans Serif", -11, clWindowText, false});

  auto label = [this](const char* name, const char* caption, int top) {
    return Place<TLabel>(this, this, name, caption, 14, top);
  };
  auto edit = [this](const char* name, int top, int tabOrder) {
    auto* e = new TEdit(this, this);
    e->Name = name;
    e->SetBounds(250, top, 66, 21);
    e->MaxLength = 5;
    e->TabOrder = tabOrder;
    return e;
  };
  Label1 = label("Label1", "Horas por ciclo (0 = sem limite):", 17);
  Edit1 = edit("Edit1", 14, 0);
  Label2 = label("Label2", "Dia do m\xEAs em que o ciclo come\xE7" "a (1 a 28):", 47);
  Edit2 = edit("Edit2", 44, 1);
  Label3 = label("Label3", "Avisar ao chegar a (% do limite):", 77);
  Edit3 = edit("Edit3", 74, 2);
  Label4 = label("Label4", "", 104);
  Label4->AutoSize = false;
  Label4->SetBounds(14, 104, 302, 26);
  TFont refusal = Font();
  refusal.Color = clRed;
  Label4->SetFont(refusal);

  auto button = [this](const char* name, const char* caption, int left, int tabOrder) {
    auto* b = Place<TBitBtn>(this, this, name, caption, left, 136, 96, 25);
    b->TabOrder = tabOrder;
    return b;
  };
  BitBtn1 = button("BitBtn1", "OK", 116, 3);
  BitBtn2 = button("BitBtn2", "Cancelar", 220, 4);
  BitBtn1->Default = true;
  BitBtn2->Cancel = true;
  BitBtn1->SetOnClick(MakeMethod<&TFLimite::BitBtn1Click>(this));
  BitBtn2->SetOnClick(MakeMethod<&TFLimite::BitBtn2Click>(this));
}

TFLimite::~TFLimite() {
  if (FLimite == this) FLimite = nullptr;
}

void TFLimite::ShowSettings(const TLimitSettings& settings) {
  Settings = settings;
  Edit1->SetText(std::to_string(settings.Hours));
  Edit2->SetText(std::to_string(settings.StartDay));
  Edit3->SetText(std::to_string(settings.WarnPercent));
  Label4->SetCaption("");
}

void TFLimite::BitBtn1Click(TObject*) {
  TLimitSettings read;
  const std::string refused = ReadLimitInput(Edit1->Text(), Edit2->Text(), Edit3->Text(), read);
  Label4->SetCaption(refused);
  if (!refused.empty()) return;
  // A registry that refuses them raises here: the box stays, with what was typed.
  WriteLimitSettings(read);
  const bool changed = !(read == Settings);
  Settings = read;
  ModalResult = kIdOk;
  Close();
  if (changed && OnSaved) OnSaved(this);
}

void TFLimite::BitBtn2Click(TObject*) {
  ModalResult = kIdCancel;
  Close();
}
