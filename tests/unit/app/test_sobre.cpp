#include <gtest/gtest.h>

#include "AppFixture.h"
#include "app/SobreU.h"
#include "res/resource.h"
#include "support/headless/RecordingCanvas.h"

namespace {

using apptest::AppFixture;

// A version record as the resource compiler lays it out: the header and
// the UTF-16 key "VS_VERSION_INFO", then VS_FIXEDFILEINFO on a 4-byte
// boundary.
std::string VersionRecord(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
  std::string r(40, '\0');
  const char* key = "VS_VERSION_INFO";
  for (int i = 0; key[i] != 0; ++i) r[static_cast<std::size_t>(6 + 2 * i)] = key[i];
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

class Sobre : public AppFixture {
 protected:
  void SetUp() override { CreateMainWindow(); }
};

TEST_F(Sobre, ShowsNameVersionCompanyAndTheLogFolder) {
  fakes.system.SetVersionResource(VersionRecord(1, 0, 0, 0));
  fakes.system.SetCurrentDirectory("C:\\Meus documentos\\Conex\xF5" "es");
  FLinkhora->RxSpeedButton4->Click();
  ASSERT_NE(FSobre, nullptr);
  EXPECT_TRUE(FSobre->Visible());
  EXPECT_EQ(FSobre->Caption(), "Sobre o Linkhora");
  EXPECT_EQ(FSobre->BorderStyle, bsDialog);
  EXPECT_EQ(FSobre->Label1->Caption(), "Linkhora");
  EXPECT_EQ(FSobre->Label2->Caption(), "Vers\xE3o 1.0.0.0");
  EXPECT_EQ(FSobre->Label3->Caption(), "Tovri Desenvolvimento de Software");
  EXPECT_EQ(FSobre->Label5->Caption(), "C:\\Meus documentos\\Conex\xF5" "es");
  EXPECT_EQ(FSobre->BitBtn1->Caption(), "Abrir pasta");
  EXPECT_EQ(FSobre->BitBtn2->Caption(), "OK");
  const auto drawn = headless::Draw(*FSobre->Image1);
  ASSERT_EQ(drawn.back().kind, headless::DrawCall::Icon);
  EXPECT_EQ(drawn.back().icon, IDI_APP);

  FSobre->BitBtn2->Click();
  EXPECT_FALSE(FSobre->Visible());
  EXPECT_EQ(FSobre->ModalResult, kIdOk);
  EXPECT_EQ(FLinkhora->ComponentCount(), 59);  // the box is not one of the main window's

  // Shown again, it reads the folder again.
  fakes.system.SetCurrentDirectory("D:\\Logs");
  FLinkhora->RxSpeedButton4->Click();
  EXPECT_EQ(FSobre->Label5->Caption(), "D:\\Logs");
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
    FSobre->BitBtn1->Click();
    ASSERT_EQ(fakes.system.Launches().size(), 1u);
    EXPECT_EQ(fakes.system.Launches()[0].cmdLine, c.command);
    EXPECT_EQ(fakes.system.Launches()[0].show, winapi::kSwShowNormal);
    EXPECT_TRUE(FSobre->Visible());  // the box stays
    FSobre->BitBtn2->Click();
  }
}

TEST(SobreVersion, ReadFromTheVersionRecord) {
  EXPECT_EQ(VersionOf(VersionRecord(1, 0, 0, 0)), "1.0.0.0");
  EXPECT_EQ(VersionOf(VersionRecord(2, 10, 65535, 7)), "2.10.65535.7");
  EXPECT_EQ(VersionOf(""), "");
  EXPECT_EQ(VersionOf(VersionRecord(1, 0, 0, 0).substr(0, 50)), "");  // cut short
}

}  // namespace
