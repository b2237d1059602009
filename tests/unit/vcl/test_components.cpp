#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "support/headless/Headless.h"

namespace {

std::vector<std::string>* destroyed = nullptr;

class TTracked : public TComponent {
 public:
  TTracked(TComponent* owner, const char* name) : TComponent(owner) { Name = name; }
  ~TTracked() override {
    if (destroyed != nullptr) destroyed->push_back(Name);
  }
};

TEST(Components, OwnerKeepsCreationOrderAndFreesLastFirst) {
  std::vector<std::string> log;
  destroyed = &log;
  auto* owner = new TTracked(nullptr, "owner");
  new TTracked(owner, "a");
  auto* b = new TTracked(owner, "b");
  new TTracked(b, "b.1");
  new TTracked(owner, "c");
  ASSERT_EQ(owner->ComponentCount(), 3);
  EXPECT_EQ(owner->Components(0)->Name, "a");
  EXPECT_EQ(owner->Components(1)->Name, "b");
  EXPECT_EQ(owner->Components(2)->Name, "c");
  EXPECT_EQ(owner->FindComponent("B"), b);
  EXPECT_THROW(owner->Components(3), Exception);
  TComponent::Free(owner);
  // Each object's own destructor runs before it frees what it owns.
  EXPECT_EQ(log, (std::vector<std::string>{"owner", "c", "b", "b.1", "a"}));
  destroyed = nullptr;
}

TEST(Components, FreeingAnOwnedComponentRemovesItFromItsOwner) {
  TComponent owner(nullptr);
  auto* a = new TComponent(&owner);
  auto* b = new TComponent(&owner);
  TComponent::Free(a);
  ASSERT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(owner.Components(0), b);
}

TEST(Components, StringListSortsWithoutRegardToCase) {
  headless::THeadlessBackend backend;
  TStringList list;
  for (const char* s : {"modem2", "Modem1", "ZIP", "adapter"}) list.Add(s);
  list.Sort();
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"adapter", "Modem1", "modem2", "ZIP"}));
  EXPECT_EQ(list.IndexOf("MODEM2"), 2);
  EXPECT_EQ(list.Text(), "adapter\r\nModem1\r\nmodem2\r\nZIP\r\n");
  list.Delete(0);
  EXPECT_EQ(list[0], "Modem1");
  EXPECT_THROW(list.Strings(5), Exception);
}

struct Handler {
  std::vector<std::string>* log;
  void OnClick(TObject* sender) { log->push_back(static_cast<TComponent*>(sender)->Name); }
};

TEST(Components, EventsAreTwoWordBoundMethods) {
  static_assert(sizeof(TNotifyEvent) == 2 * sizeof(void*));
  std::vector<std::string> log;
  Handler h{&log};
  TNotifyEvent e;
  EXPECT_FALSE(e);
  e = MakeMethod<&Handler::OnClick>(&h);
  ASSERT_TRUE(e);
  TComponent c(nullptr);
  c.Name = "c";
  e(&c);
  EXPECT_EQ(log, std::vector<std::string>{"c"});
}

class ErrorBox : public ::testing::Test {
 protected:
  headless::THeadlessBackend backend;
  TApplication app;
};

TEST_F(ErrorBox, FullStopAddedOnlyAfterCharactersThatSortAfterIt) {
  struct Case {
    const char* message;
    const char* shown;
  } cases[] = {
      {"Error opening rasapi.dll", "Error opening rasapi.dll."},
      {"Disk full", "Disk full."},
      {"Done.", "Done."},
      {"Invalid data type for 'Tovri Linkhora'", "Invalid data type for 'Tovri Linkhora'"},
      {"Why?", "Why?."},  // '?' sorts after '.'
      {"Wait!", "Wait!"},
      {"I/O error 32", "I/O error 32."},
      {"", ""},
      {"Conclu\xED", "Conclu\xED."},  // a high byte sorts after '.'
  };
  for (const auto& c : cases) EXPECT_EQ(TApplication::ErrorBoxText(c.message), c.shown) << c.message;
}

TEST_F(ErrorBox, HandlerExceptionShowsOneStopBoxCaptionedWithTheTitle) {
  app.Title = "Linkhora";
  TTimer timer(nullptr);
  auto raise = [](TObject*) { throw Exception("Error opening rasapi.dll"); };
  timer.SetInterval(15000);
  timer.SetOnTimer(TNotifyEvent::Of(&raise));
  backend.AdvanceTime(15000);
  ASSERT_EQ(backend.MessageBoxes.size(), 1u);
  EXPECT_EQ(backend.MessageBoxes[0].Text, "Error opening rasapi.dll.");
  EXPECT_EQ(backend.MessageBoxes[0].Caption, "Linkhora");
  EXPECT_EQ(backend.MessageBoxes[0].Flags, kMbOk | kMbIconStop);
  // The timer keeps running after the report.
  backend.AdvanceTime(15000);
  EXPECT_EQ(backend.MessageBoxes.size(), 2u);
}

}  // namespace
