#include "app/SobreU.h"

#include <cstdint>
#include <cstring>
#include <vector>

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

unsigned Word(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

std::size_t Align4(std::size_t at) { return (at + 3) & ~std::size_t{3}; }

// The text of UTF-16 characters from `at` up to a NUL or `end`; a character
// beyond Latin-1 becomes '?'.
std::string Narrow(const std::string& bytes, std::size_t at, std::size_t end, std::size_t* after = nullptr) {
  std::string text;
  for (; at + 2 <= end; at += 2) {
    const unsigned c = Word(bytes, at);
    if (c == 0) {
      at += 2;
      break;
    }
    text += static_cast<char>(c <= 0xFF ? c : '?');
  }
  if (after != nullptr) *after = at;
  return text;
}

// One node of a version record: wLength, wValueLength, wType, the key, then
// the value and the children, each on a 4-byte boundary.
struct Node {
  std::string key;
  std::size_t value = 0, valueEnd = 0, children = 0, end = 0;
};

// The nodes in [at, end), or none where the lengths do not hold together.
std::vector<Node> Nodes(const std::string& r, std::size_t at, std::size_t end) {
  std::vector<Node> nodes;
  while (at + 6 <= end) {
    const std::size_t length = Word(r, at), valueLength = Word(r, at + 2), text = Word(r, at + 4);
    if (length < 6 || at + length > end) break;
    Node n;
    n.end = at + length;
    n.key = Narrow(r, at + 6, n.end, &n.value);
    n.value = Align4(n.value);
    n.valueEnd = n.value + (text == 1 ? 2 * valueLength : valueLength);
    if (n.valueEnd > n.end) n.valueEnd = n.end;
    n.children = Align4(n.valueEnd);
    nodes.push_back(n);
    at = Align4(n.end);
  }
  return nodes;
}
}  // namespace

std::string VersionOf(const std::string& record) {
  // The product version's text first: it says whether the build was of a
  // changed tree, where the numbers cannot.
  for (const Node& root : Nodes(record, 0, record.size())) {
    for (const Node& info : Nodes(record, root.children, root.end)) {
      if (info.key != "StringFileInfo") continue;
      for (const Node& table : Nodes(record, info.children, info.end)) {
        for (const Node& value : Nodes(record, table.children, table.end)) {
          if (value.key != "ProductVersion") continue;
          std::string text = Narrow(record, value.value, value.valueEnd);
          if (!text.empty()) return text;
        }
      }
    }
  }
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
  LabelNome = label("LabelNome", "Linkhora", 60, 12);
  TFont big = Font();
  big.Height = -16;
  big.Bold = true;
  LabelNome->SetFont(big);
  LabelVersao = label("LabelVersao", "", 60, 36);
  LabelEmpresa = label("LabelEmpresa", kCompany, 60, 52);
  LabelPastaTitulo = label("LabelPastaTitulo", "Pasta dos registros:", 14, 80);
  LabelPasta = label("LabelPasta", "", 14, 96);
  LabelPasta->AutoSize = false;
  LabelPasta->SetBounds(14, 96, 332, 16);

  auto button = [this](const char* name, const char* caption, int left, int tabOrder) {
    auto* b = Place<TBitBtn>(this, this, name, caption, left, 128, 96, 25);
    b->TabOrder = tabOrder;
    return b;
  };
  AbrirPasta = button("AbrirPasta", "Abrir pasta", 14, 0);
  BotaoOK = button("BotaoOK", "OK", 250, 1);
  AbrirPasta->SetOnClick(MakeMethod<&TFSobre::AbrirPastaClick>(this));
  BotaoOK->SetOnClick(MakeMethod<&TFSobre::OKClick>(this));
}

TFSobre::~TFSobre() {
  if (FSobre == this) FSobre = nullptr;
}

void TFSobre::UpdateTexts() {
  const std::string version = VersionOf(winapi::System().VersionResource());
  LabelVersao->SetCaption(version.empty() ? "Vers\xE3o desconhecida" : "Vers\xE3o " + version);
  LabelPasta->SetCaption(LogFolder());
}

void TFSobre::AbrirPastaClick(TObject*) {
  const std::string folder = LogFolder();
  if (folder.empty()) return;
  // Explorer by its full path; the folder quoted, as it may hold blanks.
  const std::string explorer = WindowsProgram("explorer.exe");
  winapi::System().WinExec((explorer + " \"" + folder + "\"").c_str(), winapi::kSwShowNormal);
}

void TFSobre::OKClick(TObject*) {
  ModalResult = kIdOk;
  Close();
}
