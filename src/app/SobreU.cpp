#include "app/SobreU.h"

#include <cstdint>
#include <cstring>

#include "res/resource.h"
#include "vcl/SysUtils.h"
#include "winapi/WinApi.h"

TFSobre* FSobre = nullptr;

namespace {
const char* const kCompany = "Tovri Desenvolvimento de Software";

std::uint32_t Dword(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}
}  // namespace

std::string VersionOf(const std::string& record) {
  // VS_FIXEDFILEINFO sits on a 4-byte boundary after the record's key; its
  // signature finds it.
  for (std::size_t at = 0; at + 16 <= record.size(); at += 4) {
    if (Dword(record, at) != 0xFEEF04BDu) continue;
    const std::uint32_t ms = Dword(record, at + 8), ls = Dword(record, at + 12);
    return Format("%u.%u.%u.%u", ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF);
  }
  return {};
}

std::string LogFolder() {
  char buffer[261] = {};
  const std::uint32_t n = winapi::System().GetCurrentDirectoryA(sizeof buffer, buffer);
  if (n == 0 || n >= sizeof buffer) return {};
  return std::string(buffer, n);
}

TFSobre::TFSobre(TComponent* AOwner) : TForm(AOwner) {
  Name = "FSobre";
  SetCaption("Sobre o Linkhora");
  BorderStyle = bsDialog;
  BorderIconMinimize = false;
  BorderIconMaximize = false;
  FormStyle = fsStayOnTop;  // never under the history window
  Position = poScreenCenter;
  SetClientSize(360, 166);
  SetColor(clBtnFace);
  SetFont(TFont{"MS Sans Serif", -11, clWindowText, false});

  Image1 = new TImage(this, this);
  Image1->Name = "Image1";
  Image1->Icon = IDI_APP;
  Image1->SetBounds(14, 14, 32, 32);

  auto label = [this](const char* name, const char* caption, int left, int top) {
    return Place<TLabel>(this, this, name, caption, left, top);
  };
  Label1 = label("Label1", "Linkhora", 60, 12);
  TFont big = Font();
  big.Height = -16;
  big.Bold = true;
  Label1->SetFont(big);
  Label2 = label("Label2", "", 60, 36);
  Label3 = label("Label3", kCompany, 60, 52);
  Label4 = label("Label4", "Pasta dos registros:", 14, 80);
  Label5 = label("Label5", "", 14, 96);
  Label5->AutoSize = false;
  Label5->SetBounds(14, 96, 332, 16);

  auto button = [this](const char* name, const char* caption, int left, int tabOrder) {
    auto* b = Place<TBitBtn>(this, this, name, caption, left, 128, 96, 25);
    b->TabOrder = tabOrder;
    return b;
  };
  BitBtn1 = button("BitBtn1", "Abrir pasta", 14, 0);
  BitBtn2 = button("BitBtn2", "OK", 250, 1);
  BitBtn1->SetOnClick(MakeMethod<&TFSobre::BitBtn1Click>(this));
  BitBtn2->SetOnClick(MakeMethod<&TFSobre::BitBtn2Click>(this));
}

TFSobre::~TFSobre() {
  if (FSobre == this) FSobre = nullptr;
}

void TFSobre::UpdateTexts() {
  const std::string version = VersionOf(winapi::System().VersionResource());
  Label2->SetCaption(version.empty() ? "Vers\xE3o desconhecida" : "Vers\xE3o " + version);
  Label5->SetCaption(LogFolder());
}

void TFSobre::BitBtn1Click(TObject*) {
  const std::string folder = LogFolder();
  if (folder.empty()) return;
  // Explorer by its full path; the folder quoted, as it may hold blanks.
  const std::string explorer = WindowsProgram("explorer.exe");
  winapi::System().WinExec((explorer + " \"" + folder + "\"").c_str(), winapi::kSwShowNormal);
}

void TFSobre::BitBtn2Click(TObject*) {
  ModalResult = kIdOk;
  Close();
}
