/*
 * Drives the program's main window through a headless backend and faked registry, files, modules
 * and process launches, and checks what the user and the system would see. Creation reads the
 * logs, the marker and the Run value, so a test puts these in place before CreateMainWindow;
 * clicks, polls and simulated time then act on the window held in the global FLinkhora. Time moves
 * only when a test advances it, so timer steps can be counted exactly. Tests that build the window
 * more than once free it and null the global between rounds, because the module's state outlives a
 * single window.
 */
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "res/resource.h"

namespace {

using namespace apptest;
using winapi::fakes::ModuleCall;
using winapi::fakes::ModuleOp;

const winapi::HKey kHklm = winapi::kHkeyLocalMachine;

class MainWindow : public AppFixture {};

// The list is built in the order of creation: Panel1, eight buttons, Panel2 and Panel4 take
// indexes 0 to 10, Label2 to Label31 take 11 to 40, and twenty more make 61. A component added in
// the middle shifts the ones after it, and with them the banner's range below.
TEST_F(MainWindow, ComponentsComeInCreationOrderAndTheBannersLabelsSpellItsText) {
  CreateMainWindow();
  std::vector<std::string> expected = {"Panel1"};
  for (int i = 1; i <= 8; ++i) expected.push_back("RxSpeedButton" + std::to_string(i));
  expected.insert(expected.end(), {"Panel2", "Panel4"});
  for (int i = 2; i <= 31; ++i) expected.push_back("Label" + std::to_string(i));
  expected.insert(expected.end(), {"Panel3", "Label35", "Label36", "Label37", "Label38", "Panel5", "Label1",
                                   "Label32", "Label33", "Label34", "DialUp", "Timer1", "RxTrayIcon1",
                                   "PopupMenu1", "Inicializar", "Fechar1", "Timer2", "LimiteMensal", "Tarifa",
                                   "ManterConexao"});
  // Stops the test on a wrong count, since the loops below index up to 60 without a check of their
  // own.
  ASSERT_EQ(FLinkhora->ComponentCount(), 61);
  for (int i = 0; i < 61; ++i) EXPECT_EQ(FLinkhora->Components(i)->Name, expected[static_cast<std::size_t>(i)]) << i;
  std::string banner;
  // The cast has no run-time check: it holds only while indexes 11 to 40 are labels, and the
  // EXPECT in the loop above does not stop the test if they are not.
  for (int i = 11; i <= 40; ++i) banner += static_cast<TLabel*>(FLinkhora->Components(i))->Caption();
  EXPECT_EQ(banner, "TovriDesenvolvimentodeSoftware");
}

// The window starts out of sight with only the tray icon to reach it by, so the poll timer must
// already run, while the banner's timer stays off until there is something to see.
TEST_F(MainWindow, StartsHiddenWithItsTrayIconAndSettings) {
  CreateMainWindow();
  EXPECT_FALSE(FLinkhora->Visible());
  EXPECT_EQ(FLinkhora->BorderStyle, bsNone);
  EXPECT_EQ(FLinkhora->Position, poScreenCenter);
  EXPECT_EQ(FLinkhora->ClientWidth(), 379);
  EXPECT_EQ(FLinkhora->ClientHeight(), 269);
  EXPECT_TRUE(backend.TrayPresent());
  EXPECT_EQ(backend.TrayHistory.back().Tip, "Linkhora");
  EXPECT_EQ(backend.TrayHistory.back().Icon, IDI_TRAY_STATIC);
  EXPECT_EQ(FLinkhora->RxTrayIcon1->Icons().size(), 31u);
  EXPECT_EQ(FLinkhora->RxTrayIcon1->Interval(), 200u);
  EXPECT_TRUE(backend.IsRunning(FLinkhora->Timer1));
  EXPECT_EQ(FLinkhora->Timer1->Interval(), 15000u);
  EXPECT_FALSE(backend.IsRunning(FLinkhora->Timer2));
  EXPECT_EQ(FLinkhora->DialUp->Language(), Portuguese);
  EXPECT_EQ(FLinkhora->DialUp->DialMode(), dmAsync);
  // Four items, although ManterConexao exists as a component too: it is not in the menu at the
  // start. The assertion also guards the indexing below.
  ASSERT_EQ(FLinkhora->PopupMenu1->Items().size(), 4u);
  EXPECT_EQ(FLinkhora->PopupMenu1->Items()[0]->Caption(), "Inicializar com Windows");
  EXPECT_EQ(FLinkhora->PopupMenu1->Items()[1]->Caption(), "Limite mensal...");
  EXPECT_EQ(FLinkhora->PopupMenu1->Items()[2]->Caption(), "Tarifa...");
  EXPECT_EQ(FLinkhora->PopupMenu1->Items()[3]->Caption(), "Fechar");
  EXPECT_EQ(FLinkhora->Panel2->Caption(), " Aguarde...");
  EXPECT_EQ(FLinkhora->Label34->Caption(), "M\xEAs Atual");
  EXPECT_EQ(FLinkhora->Label35->Caption(), "M\xEAs Anterior");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(MainWindow, CreationDropsAndDestructionRetakesTheOleReferences) {
  CreateMainWindow();
  // Compares only the first four module calls, so later ones do not matter; creation must make at
  // least four, or the range would run past the end.
  const std::vector<ModuleCall> start(fakes.modules.Calls().begin(), fakes.modules.Calls().begin() + 4);
  EXPECT_EQ(start, (std::vector<ModuleCall>{{ModuleOp::GetHandle, "OLEAUT32", ""},
                                            {ModuleOp::Free, "OLEAUT32.dll", ""},
                                            {ModuleOp::GetHandle, "OLE32", ""},
                                            {ModuleOp::Free, "OLE32.dll", ""}}));
  // Creation and destruction must balance: the count goes to 0 while the window lives and is back
  // at 1 once it is freed.
  EXPECT_EQ(fakes.modules.LoadCount("OLEAUT32"), 0);
  TComponent::Free(FLinkhora);
  FLinkhora = nullptr;
  EXPECT_EQ(fakes.modules.LoadCount("OLEAUT32"), 1);
  EXPECT_EQ(fakes.modules.LoadCount("OLE32"), 1);
}

// An unreadable month log skips nothing: the captions are set and the
// recovery runs, and the one error box comes after them.
TEST_F(MainWindow, AnErrorInCreationIsShownAfterTheLaterSteps) {
  fakes.files.MakeDirectory(kLog);  // the month log cannot be read
  fakes.registry.SetString(kHklm, kRunKey, kRunValue, "C:\\linkhora.exe");
  // A November session: its close looks at November's and December's logs.
  fakes.files.SetFile(LogOf("200311"), C("30/11/2003 20:00:00"));
  fakes.files.SetFile(kMarker, M("30/11/2003 21:07:33") + "\r\n");
  CreateMainWindow();
  // Exactly one box, though creation went through several steps: the captions checked next and the
  // recovered November log show that the steps after the failed read were still done.
  EXPECT_EQ(Boxes(), std::vector<std::string>{"N\xE3o foi poss\xEDvel acessar o arquivo Linkhora 200401.tvx (erro 5).\nAccess is denied."});
  EXPECT_EQ(backend.MessageBoxes[0].Caption, "Linkhora");
  EXPECT_EQ(FLinkhora->RxSpeedButton1->Caption(), "N\xE3o inicializar");
  EXPECT_EQ(FLinkhora->Inicializar->Caption(), "N\xE3o inicializar com Windows");
  EXPECT_FALSE(fakes.files.HasFile(kMarker));
  EXPECT_EQ(File(LogOf("200311")), C("30/11/2003 20:00:00") + D("30/11/2003 21:07:33"));
  EXPECT_EQ(FLinkhora->Label1->Caption(), "Minuto(s):");
  // The program goes on: the poll still runs.
  Connect();
  Poll();
  // The session opens even though this month's log is a directory and cannot be opened as a file.
  EXPECT_TRUE(FLinkhora->Log.SessionOpen());
}

// A log whose stamps do not all read: the recovery still closes the
// session the marker names, and the box for the log comes after it.
TEST_F(MainWindow, ALogWithABadStampIsStillRecoveredAndItsBoxComesAfter) {
  const std::string bad = C("31/02/2004 10:00:00") + D("31/02/2004 10:30:00");
  fakes.files.SetFile(kLog, bad + C("20:00:00"));
  // The first stamp, 20:10:00, becomes the time of the disconnect line; the second, 20:00:00, is
  // that of the connect line left without one.
  fakes.files.SetFile(kMarker, M("20:10:00") + "\r\n" + M("20:00:00") + "\r\n");
  CreateMainWindow();
  EXPECT_EQ(File(kLog), bad + C("20:00:00") + D("20:10:00"));
  EXPECT_EQ(File(kMarker), "<missing>");
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Linkhora 200401.tvx, linha 1: '31/02/2004 10:00:00' is not a valid date and time."});
}

// One letter changes every 100 ms: 30 steps show the banner from the left and 30 more clear it
// from the left, so a full round takes 6 seconds. The index goes through 9 to 38, thirty values,
// one for each letter.
TEST_F(MainWindow, MarqueeBuildsAndClearsTheBanner) {
  CreateMainWindow();
  // Gives one character per label, a dot for a hidden one, so the string is 30 long whatever the
  // step and shows both how many letters are visible and where.
  auto shown = [] {
    std::string s;
    for (TLabel* l : FLinkhora->Letters) s += l->Visible() ? l->Caption() : ".";
    return s;
  };
  FLinkhora->RxTrayIcon1->DblClick();
  EXPECT_TRUE(FLinkhora->Visible());
  EXPECT_EQ(shown(), std::string(30, '.'));
  backend.AdvanceTime(100);
  EXPECT_EQ(shown(), "T" + std::string(29, '.'));
  backend.AdvanceTime(29 * 100);
  EXPECT_EQ(shown(), "TovriDesenvolvimentodeSoftware");
  EXPECT_EQ(LetterIndex, 9);  // 38 wraps to 9
  backend.AdvanceTime(100);
  EXPECT_EQ(shown(), ".ovriDesenvolvimentodeSoftware");
  backend.AdvanceTime(29 * 100);
  EXPECT_EQ(shown(), std::string(30, '.'));

  // Freeze while hidden, resume where it stood.
  backend.AdvanceTime(12 * 100);
  FLinkhora->RxTrayIcon1->DblClick();
  EXPECT_FALSE(FLinkhora->Visible());
  // Fifty steps' worth of time passes while hidden and must change nothing: the twelve letters
  // stay, and the first step after showing the window adds the thirteenth.
  backend.AdvanceTime(5000);
  EXPECT_EQ(shown(), "TovriDesenvo" + std::string(18, '.'));
  FLinkhora->RxTrayIcon1->DblClick();
  backend.AdvanceTime(100);
  EXPECT_EQ(shown(), "TovriDesenvol" + std::string(17, '.'));
}

// The tray icon has to stay, since a double click on it is what brings the window back.
TEST_F(MainWindow, EsconderHidesAndStopsTheMarquee) {
  CreateMainWindow();
  FLinkhora->RxTrayIcon1->DblClick();
  FLinkhora->RxSpeedButton2->Click();
  EXPECT_FALSE(FLinkhora->Visible());
  EXPECT_FALSE(FLinkhora->Timer2->Enabled());
  EXPECT_TRUE(backend.TrayPresent());
}

// Clicks three times: with no log, with last month's only, and with this month's. Nothing is
// launched until the current log exists, and an empty one is enough.
TEST_F(MainWindow, ArquivoOpensTheMonthLogInTheSystemNotepad) {
  CreateMainWindow();
  FLinkhora->RxSpeedButton3->Click();
  EXPECT_TRUE(fakes.system.Launches().empty());
  fakes.files.SetFile(LogOf("200312"), "");  // last month's log does not count
  FLinkhora->RxSpeedButton3->Click();
  EXPECT_TRUE(fakes.system.Launches().empty());
  fakes.files.SetFile(kLog, "");
  FLinkhora->RxSpeedButton3->Click();
  ASSERT_EQ(fakes.system.Launches().size(), 1u);
  EXPECT_EQ(fakes.system.Launches()[0].cmdLine, "\"C:\\WINDOWS\\Notepad.exe\" Linkhora 200401.tvx");
  EXPECT_EQ(fakes.system.Launches()[0].show, winapi::kSwShowNormal);
}

TEST_F(MainWindow, FecharEndsTheProgramFromTheButtonOrTheMenu) {
  for (int viaMenu = 0; viaMenu < 2; ++viaMenu) {
    // A backend for each round, so that Terminated() answers for this round's click. The window
    // must be freed before this object goes out of scope at the end of the round.
    headless::THeadlessBackend local(kStart);
    CreateMainWindow();
    Connect();
    // One interval of Timer1, hence one poll: it sees the connection and leaves the marker that is
    // looked for after the close.
    local.AdvanceTime(15000);
    if (viaMenu != 0)
      FLinkhora->Fechar1->Click();
    else
      FLinkhora->RxSpeedButton5->Click();
    EXPECT_TRUE(local.Terminated());
    EXPECT_TRUE(fakes.files.HasFile(kMarker));  // nothing written at exit
    TComponent::Free(FLinkhora);
    FLinkhora = nullptr;
    // Puts the connection and the module's globals back, so that the second round starts without
    // what the first one left.
    Disconnect();
    ResetLinkhoraModuleState();
  }
}

TEST_F(MainWindow, VelocidadeShowsTheRateWindow) {
  CreateBothWindows();
  EXPECT_FALSE(FVelocidade->Visible());
  FLinkhora->RxSpeedButton8->Click();
  EXPECT_TRUE(FVelocidade->Visible());
  EXPECT_EQ(backend.FrontOrder.back(), FVelocidade);
}

// ---------------------------------------------------------------- start with Windows

TEST_F(MainWindow, StartWithWindowsFollowsTheMachinesRunValueAndAClickSwitchesIt) {
  // Each row gives the registry before the start, whether the program counts as registered, and
  // what one click leads to. The value counts when it contains linkhora.exe in that exact case:
  // "moved copy of linkhora.exe -x" does, "C:\LINKHORA.EXE" does not, and a click then overwrites
  // it with the quoted path. Where a box is expected, valueAfterClick is not looked at.
  struct Case {
    const char* name;
    std::function<void(winapi::fakes::FakeRegistry&)> before;
    bool registeredAtStart;
    std::optional<std::string> valueAfterClick;  // nullopt: deleted
    const char* box;                             // after the click, or null
  } cases[] = {
      {"absent", [](auto&) {}, false, "\"C:\\Program Files\\Linkhora\\linkhora.exe\"", nullptr},
      {"exe anywhere", [](auto& r) { r.SetString(kHklm, kRunKey, kRunValue, "moved copy of linkhora.exe -x"); },
       true, std::nullopt, nullptr},
      {"EXE in capitals only", [](auto& r) { r.SetString(kHklm, kRunKey, kRunValue, "C:\\LINKHORA.EXE"); },
       false, "\"C:\\Program Files\\Linkhora\\linkhora.exe\"", nullptr},
      {"empty string", [](auto& r) { r.SetString(kHklm, kRunKey, kRunValue, ""); }, false,
       "\"C:\\Program Files\\Linkhora\\linkhora.exe\"", nullptr},
      {"not a string", [](auto& r) { r.SetDword(kHklm, kRunKey, kRunValue, 7); }, false, std::nullopt,
       "Invalid data type for 'Tovri Linkhora'"},
      {"write refused", [](auto& r) { r.FailSetValue(winapi::kErrorAccessDenied); }, false, std::nullopt,
       "Failed to set data for 'Tovri Linkhora'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A registry of its own for each row keeps values and the refused write from reaching the
    // next. It must be installed before the window is created, and replaced by the fixture's
    // before it is destroyed at the end of the round.
    winapi::fakes::FakeRegistry registry;
    winapi::SetRegistry(&registry);
    c.before(registry);
    backend.MessageBoxes.clear();
    CreateMainWindow();
    const bool isDword = registry.Value(kHklm, kRunKey, kRunValue) &&
                         registry.Value(kHklm, kRunKey, kRunValue)->type == winapi::kRegDword;
    EXPECT_TRUE(registry.KeyExists(kHklm, kRunKey));  // created at start
    EXPECT_EQ(FLinkhora->RxSpeedButton1->Caption(), c.registeredAtStart ? "N\xE3o inicializar" : "Inicializar");
    EXPECT_EQ(FLinkhora->Inicializar->Caption(),
              c.registeredAtStart ? "N\xE3o inicializar com Windows" : "Inicializar com Windows");
    const std::string buttonBefore = FLinkhora->RxSpeedButton1->Caption();
    // Drops the boxes shown while starting, so that the checks below see only those of the click.
    backend.MessageBoxes.clear();
    FLinkhora->Inicializar->Click();  // the menu item, while the window is hidden
    if (c.box != nullptr) {
      EXPECT_EQ(Boxes(), std::vector<std::string>{c.box});
      // A failed switch leaves the caption as it was, and a value of the wrong type is not
      // deleted.
      EXPECT_EQ(FLinkhora->RxSpeedButton1->Caption(), buttonBefore);
      if (isDword) {
        EXPECT_TRUE(registry.Value(kHklm, kRunKey, kRunValue).has_value());
      }
    } else {
      EXPECT_TRUE(Boxes().empty());
      // Compares two optionals: nullopt on both sides means the value is gone, which an empty
      // string would not satisfy.
      EXPECT_EQ(registry.StringValue(kHklm, kRunKey, kRunValue), c.valueAfterClick);
      const bool registered = c.valueAfterClick.has_value();
      EXPECT_EQ(FLinkhora->RxSpeedButton1->Caption(), registered ? "N\xE3o inicializar" : "Inicializar");
      EXPECT_EQ(FLinkhora->Inicializar->Caption(),
                registered ? "N\xE3o inicializar com Windows" : "Inicializar com Windows");
      // And the button switches back.
      FLinkhora->RxSpeedButton1->Click();
      EXPECT_EQ(registry.StringValue(kHklm, kRunKey, kRunValue).has_value(), !registered);
    }
    // Holds for the failing rows too: a read or write that ends in a box must still close its key.
    EXPECT_EQ(registry.OpenHandles(), 0u);
    TComponent::Free(FLinkhora);
    FLinkhora = nullptr;
    winapi::SetRegistry(&fakes.registry);
  }
}

}  // namespace
