// Delphi's alignment, as the form library lays it out for every back end.
#include <gtest/gtest.h>

#include <vector>

#include "support/headless/Headless.h"
#include "vcl/Controls.h"

namespace {

struct Child {
  TAlign align;
  TRect design;  // left, top, right, bottom as placed
  bool visible = true;
};

TRect BoundsOf(const TControl& c) { return TRect{c.Left(), c.Top(), c.Left() + c.Width(), c.Top() + c.Height()}; }

TEST(Alignment, TopBottomAndClientShareTheContainer) {
  struct Case {
    const char* what;
    TBevelCut outer, inner;
    int width, height;
    std::vector<Child> children;
    std::vector<TRect> expected;  // each child's bounds after alignment
  } cases[] = {
      {"top, bottom, and the client takes the rest", bvNone, bvNone, 200, 100,
       {{alTop, {5, 5, 50, 25}}, {alBottom, {0, 0, 10, 10}}, {alClient, {1, 1, 2, 2}}},
       {{0, 0, 200, 20}, {0, 90, 200, 100}, {0, 20, 200, 90}}},
      {"tops stack by their place, not by their making", bvNone, bvNone, 200, 100,
       {{alTop, {0, 50, 10, 60}}, {alTop, {0, 0, 10, 20}}, {alClient, {0, 0, 1, 1}}},
       {{0, 20, 200, 30}, {0, 0, 200, 20}, {0, 30, 200, 100}}},
      {"the lowest bottom one goes lowest", bvNone, bvNone, 200, 100,
       {{alBottom, {0, 60, 10, 70}}, {alBottom, {0, 80, 10, 95}}},
       {{0, 75, 200, 85}, {0, 85, 200, 100}}},
      {"a hidden one takes no room and keeps its place", bvNone, bvNone, 200, 100,
       {{alTop, {3, 4, 13, 24}, false}, {alClient, {0, 0, 1, 1}}},
       {{3, 4, 13, 24}, {0, 0, 200, 100}}},
      {"inside a panel's two bevels", bvRaised, bvLowered, 100, 50,
       {{alTop, {0, 0, 10, 10}}, {alClient, {0, 0, 1, 1}}},
       {{2, 2, 98, 12}, {2, 12, 98, 48}}},
      {"the client one shrinks to nothing, never below", bvRaised, bvNone, 100, 100,
       {{alTop, {0, 0, 10, 80}}, {alBottom, {0, 0, 10, 40}}, {alClient, {0, 0, 1, 1}}},
       {{1, 1, 99, 81}, {1, 59, 99, 99}, {1, 81, 99, 81}}},
      {"unaligned ones stay where they are", bvNone, bvNone, 200, 100,
       {{alNone, {7, 8, 17, 28}}, {alClient, {0, 0, 1, 1}}},
       {{7, 8, 17, 28}, {0, 0, 200, 100}}},
  };
  // Built with no back end, then laid out at once, as a form is when its
  // windows are first made.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPanel container(nullptr, nullptr);
    container.BevelOuter = c.outer;
    container.BevelInner = c.inner;
    container.SetBounds(0, 0, c.width, c.height);
    std::vector<TPanel*> children;
    for (const Child& child : c.children) {
      auto* p = new TPanel(&container, &container);
      p->SetVisible(child.visible);
      p->SetBounds(child.design.Left, child.design.Top, child.design.Width(), child.design.Height());
      children.push_back(p);
    }
    for (std::size_t i = 0; i < children.size(); ++i) children[i]->SetAlign(c.children[i].align);
    container.AlignChildren();
    for (std::size_t i = 0; i < children.size(); ++i) EXPECT_EQ(BoundsOf(*children[i]), c.expected[i]) << i;
  }
}

TEST(Alignment, TheHeadlessBackEndFollowsTheContainerAndTheChildrenShownOrHidden) {
  headless::THeadlessBackend backend;
  TPanel container(nullptr, nullptr);
  container.BevelOuter = bvNone;
  container.SetBounds(0, 0, 200, 100);
  auto* top = new TPanel(&container, &container);
  top->SetBounds(0, 0, 10, 20);
  top->SetAlign(alTop);
  auto* client = new TPanel(&container, &container);
  client->SetAlign(alClient);
  EXPECT_EQ(BoundsOf(*client), (TRect{0, 20, 200, 100}));

  container.SetBounds(0, 0, 300, 150);
  EXPECT_EQ(BoundsOf(*top), (TRect{0, 0, 300, 20}));
  EXPECT_EQ(BoundsOf(*client), (TRect{0, 20, 300, 150}));

  top->Hide();
  EXPECT_EQ(BoundsOf(*client), (TRect{0, 0, 300, 150}));
  top->Show();
  EXPECT_EQ(BoundsOf(*client), (TRect{0, 20, 300, 150}));
}

}  // namespace
