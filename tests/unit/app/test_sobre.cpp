#include <gtest/gtest.h>

#include "AppFixture.h"
#include "app/SobreU.h"
#include "res/resource.h"
#include "support/headless/RecordingCanvas.h"

namespace {

using apptest::AppFixture;

// A version record as the resource compiler lays it out: nodes of length,
// value length, type and UTF-16 key, each part on a 4-byte boundary; the
// root's value is VS_FIXEDFILEINFO.
std::string Utf16(const std::string& text) {
  std::string r;
  for (char c : text) r += {c, '\0'};
  return r + std::string(2, '\0');
}
void Pad(std::string& r) { r.resize((r.size() + 3) & ~std::size_t{3}, '\0'); }
std::string Node(const std::string& key, const std::string& value, std::uint16_t valueLength, bool text,
                 const std::string& children = "") {
  std::string r(6, '\0');
  r += Utf16(key);
  Pad(r);
  r += value;
  Pad(r);
  r += children;
  auto word = [&r](std::size_t at, std::size_t v) {
    r[at] = static_cast<char>(v & 0xFF);
    r[at + 1] = static_cast<char>(v >> 8 & 0xFF);
  };
  word(0, r.size());
  word(2, valueLength);
  word(4, text ? 1 : 0);
  return r;
}
std::string Text(const std::string& key, const std::string& value) {
  return Node(key, Utf16(value), static_cast<std::uint16_t>(value.size() + 1), true);
}
std::string FixedInfo(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
  std::string r;
  auto dword = [&r](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) r += static_cast<char>(v >> (8 * i) & 0xFF);
  };
  dword(0xFEEF04BD);
  dword(0x00010000);
  dword(static_cast<std::uint32_t>(a) << 16 | b);
  dword(static_cast<std::uint32_t>(c) << 16 | d);
  for (int i = 0; i < 9; ++i) dword(0);
  return r;
}
// Numbers a.b.c.d, and the product version's text when one is given.
std::string VersionRecord(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d,
                          const std::string& productVersion = "") {
  std::string strings;
  if (!productVersion.empty()) {
    std::string table = Text("FileDescription", "Tovri Desenvolvimento de Software");
    Pad(table);
    table += Text("FileVersion", productVersion);
    Pad(table);
    table += Text("ProductVersion", productVersion);
    strings = Node("StringFileInfo", "", 0, true, Node("041604E4", "", 0, true, table));
    Pad(strings);
  }
  strings += Node("VarFileInfo", "", 0, true, Node("Translation", std::string("\x16\x04\xE4\x04", 4), 4, false));
  return Node("VS_VERSION_INFO", FixedInfo(a, b, c, d), 52, false, strings);
}

class Sobre : public AppFixture {
 protected:
  void SetUp() override { CreateMainWindow(); }
};

TEST_F(Sobre, ShowsNameVersionCompanyAndTheLogFolder) {
  fakes.system.SetVersionResource(VersionRecord(1, 0, 0, 0, "1.0.0.0"));
  fakes.system.SetCurrentDirectory("C:\\Meus documentos\\Conex\xF5" "es");
  FLinkhora->RxSpeedButton4->Click();
  ASSERT_NE(FSobre, nullptr);
  EXPECT_TRUE(FSobre->Visible());
  EXPECT_EQ(FSobre->Caption(), "Sobre o Linkhora");
  EXPECT_EQ(FSobre->BorderStyle, bsDialog);
  EXPECT_EQ(FSobre->LabelNome->Caption(), "Linkhora");
  EXPECT_EQ(FSobre->LabelVersao->Caption(), "Vers\xE3o 1.0.0.0");
  EXPECT_EQ(FSobre->LabelEmpresa->Caption(), "Tovri Desenvolvimento de Software");
  EXPECT_EQ(FSobre->LabelPasta->Caption(), "C:\\Meus documentos\\Conex\xF5" "es");
  EXPECT_EQ(FSobre->AbrirPasta->Caption(), "Abrir pasta");
  EXPECT_EQ(FSobre->BotaoOK->Caption(), "OK");
  const auto drawn = headless::Draw(*FSobre->Image1);
  ASSERT_EQ(drawn.back().kind, headless::DrawCall::Icon);
  EXPECT_EQ(drawn.back().icon, IDI_APP);

  FSobre->BotaoOK->Click();
  EXPECT_FALSE(FSobre->Visible());
  EXPECT_EQ(FSobre->ModalResult, kIdOk);
  EXPECT_EQ(FLinkhora->ComponentCount(), 60);  // the box is not one of the main window's

  // Shown again, it reads the folder again.
  fakes.system.SetCurrentDirectory("D:\\Logs");
  FLinkhora->RxSpeedButton4->Click();
  EXPECT_EQ(FSobre->LabelPasta->Caption(), "D:\\Logs");
  FSobre->Close();
  EXPECT_EQ(FSobre->ModalResult, kIdCancel);
}

TEST_F(Sobre, AbrirPastaStartsTheSystemsExplorerOnTheQuotedFolder) {
  struct Case {
    const char* windows;
    const char* folder;
    const char* command;
  } cases[] = {
      {"C:\\WINDOWS", "C:\\Meus documentos\\Linkhora", "\"C:\\WINDOWS\\explorer.exe\" \"C:\\Meus documentos\\Linkhora\""},
      {"C:\\", "C:\\", "\"C:\\explorer.exe\" \"C:\\\""},
      {"", "D:\\Logs", "explorer.exe \"D:\\Logs\""},  // no Windows folder known
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    fakes.system.SetWindowsDirectory(c.windows);
    fakes.system.SetCurrentDirectory(c.folder);
    fakes.system.ClearLaunches();
    FLinkhora->RxSpeedButton4->Click();
    FSobre->AbrirPasta->Click();
    ASSERT_EQ(fakes.system.Launches().size(), 1u);
    EXPECT_EQ(fakes.system.Launches()[0].cmdLine, c.command);
    EXPECT_EQ(fakes.system.Launches()[0].show, winapi::kSwShowNormal);
    EXPECT_TRUE(FSobre->Visible());  // the box stays
    FSobre->BotaoOK->Click();
  }
}

TEST(SobreVersion, ReadFromTheVersionRecord) {
  const std::string changed = VersionRecord(1, 2, 0, 0, "1.2.0.0 (modificada)");
  struct Case {
    const char* name;
    std::string record;
    const char* version;
  } cases[] = {
      {"the product version's text", VersionRecord(1, 2, 0, 0, "1.2.0.0"), "1.2.0.0"},
      {"a changed tree's text, not the numbers", changed, "1.2.0.0 (modificada)"},
      {"no text: the numbers", VersionRecord(2, 10, 65535, 7), "2.10.65535.7"},
      {"nothing", "", ""},
      {"cut in the strings: the numbers", changed.substr(0, changed.size() - 40), "1.2.0.0"},
      {"cut in the numbers", changed.substr(0, 50), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VersionOf(c.record), c.version);
  }
}

}  // namespace
