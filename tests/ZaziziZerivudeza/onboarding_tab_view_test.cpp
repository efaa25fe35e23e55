#include "zazizi/onboarding_tab_view.hpp"

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "concurrency/observable.hpp"
#include "onboarding_test_support.hpp"
#include "ui/testing.hpp"
#include "ui/ui.hpp"
#include "ui_test_support.hpp"

namespace zazizi {
namespace {

using ui::testing::ViewTester;

// What the test changes from outside: the index (which the host reads without observing it, so
// that the index can change without an update), the focus, and a tick that recomputes the host.
struct Pages : concurrency::ObservableObject {
    int index = 0;
    bool focused = false;
    int count = 4;
    concurrency::Published<int> tick{*this, 0};
    std::string version = "v1";

    // Changes the index and lets the host see it.
    void select(int value) {
        index = value;
        tick = tick.get() + 1;
    }
};

struct PagesHost {
    ui::ObservedObject<Pages> model;

    ui::View body() const {
        const auto pages = model.get();
        std::vector<ui::View> views;
        for (int page = 0; page < pages->count; ++page) {
            const ui::Binding<bool> focus([pages] { return pages->focused; }, [pages](bool value) { pages->focused = value; });
            views.push_back(ui::VStack({ui::Text("page " + std::to_string(page) + " " + pages->version),
                                        ui::Text("field " + std::to_string(page)).focused(focus)})
                                .frame(ui::FlexibleFrame{.maxWidth = ui::infinity, .maxHeight = ui::infinity})
                                .background(ui::Color(graphics::Color::rgb255(60 * page, 120, 200))));
        }
        const ui::Binding<int> current([pages] { return pages->index; }, [pages](int value) { pages->index = value; });
        return ui::View(OnboardingTabView(std::move(views), current));
    }
};

// The pages in the tree (shown or leaving), by number.
std::set<int> pagesPresent(const ViewTester& tester) {
    std::set<int> present;
    for (int page = 0; page < 8; ++page) {
        const auto found = tester.root().find([page](const ui::ViewNode& node) {
            const auto text = node.text();
            return text && text->rfind("page " + std::to_string(page) + " ", 0) == 0;
        });
        if (found) present.insert(page);
    }
    return present;
}

// How far a page is drawn from where it rests.
double displacement(const ui::ViewNode& node) { return node.visualFrame().minX() - node.frame().minX(); }

ui::ViewNode pageNode(const ViewTester& tester, int page) {
    return tester.root().find([page](const ui::ViewNode& node) {
        const auto text = node.text();
        return text && text->rfind("page " + std::to_string(page) + " ", 0) == 0;
    });
}

TEST(OnboardingTabView, SlidesStraightToTheNewPageAfterAShortDelay) {
    struct Case {
        int from;
        int to;
        // Where the new page starts: from the right (forward) or from the left (reverse).
        bool forward;
    };
    const Case cases[] = {{2, 0, false}, {0, 3, true}, {1, 2, true}, {3, 1, false}};
    for (const auto& [from, to, forward] : cases) {
        SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
        auto pages = std::make_shared<Pages>();
        pages->index = from;
        ViewTester tester(PagesHost{pages});
        EXPECT_EQ(pagesPresent(tester), (std::set<int>{from}));
        tester.tap(tester.findText("field " + std::to_string(from)));
        ASSERT_TRUE(pages->focused);

        pages->select(to);
        tester.settle();
        // The keyboard goes at once; the page waits for 0.05 seconds.
        EXPECT_FALSE(pages->focused);
        tester.advance(0.04);
        EXPECT_EQ(pagesPresent(tester), (std::set<int>{from}));

        tester.advance(0.02);
        std::set<int> seen;
        for (int frame = 0; frame < 20; ++frame) {
            const auto present = pagesPresent(tester);
            seen.insert(present.begin(), present.end());
            if (frame == 5) {
                // Half way: the new page comes from its side, the old one leaves at the other.
                const double incoming = displacement(pageNode(tester, to));
                const double outgoing = displacement(pageNode(tester, from));
                EXPECT_EQ(incoming > 0, forward) << incoming;
                EXPECT_EQ(outgoing < 0, forward) << outgoing;
                tester.writePNG(zazizi::testing::screensOutput() /
                                ("onboarding_pages_" + std::to_string(from) + "_to_" + std::to_string(to) + ".png"));
            }
            tester.advance(0.025);
        }
        EXPECT_EQ(seen, (std::set<int>{from, to})) << "pages in between are never shown";
        EXPECT_EQ(pagesPresent(tester), (std::set<int>{to}));
        EXPECT_NEAR(displacement(pageNode(tester, to)), 0, 0.5);
    }
}

TEST(OnboardingTabView, TheSameIndexChangesNothingAndSwipesDoNotTurn) {
    auto pages = std::make_shared<Pages>();
    pages->index = 1;
    ViewTester tester(PagesHost{pages});
    tester.tap(tester.findText("field 1"));
    pages->select(1);
    tester.advance(0.5);
    EXPECT_TRUE(pages->focused) << "the keyboard stays";
    EXPECT_EQ(pagesPresent(tester), (std::set<int>{1}));

    tester.drag({350, 400}, {30, 400});
    tester.drag({30, 400}, {350, 400});
    tester.advance(0.5);
    EXPECT_EQ(pages->index, 1);
    EXPECT_EQ(pagesPresent(tester), (std::set<int>{1}));
    EXPECT_NEAR(displacement(pageNode(tester, 1)), 0, 0.5);
}

TEST(OnboardingTabView, ThePageOnScreenIsTheOneTakenWhenTheIndexChanged) {
    auto pages = std::make_shared<Pages>();
    ViewTester tester(PagesHost{pages});
    // A later page list without a change of index is not installed.
    pages->version = "v2";
    pages->select(0);
    tester.advance(0.5);
    EXPECT_TRUE(tester.findText("page 0 v1"));
    EXPECT_FALSE(tester.findText("page 0 v2"));
    // A change of index takes the page from the list of that update.
    pages->select(2);
    tester.advance(0.5);
    EXPECT_TRUE(tester.findText("page 2 v2"));
}

TEST(OnboardingTabView, TwoChangesWithinTheDelayEachShowThePageTheIndexHoldsThen) {
    auto pages = std::make_shared<Pages>();
    ViewTester tester(PagesHost{pages});
    pages->select(3);
    tester.advance(0.02);
    pages->select(1);
    tester.settle();
    std::set<int> seen;
    for (int frame = 0; frame < 30; ++frame) {
        tester.advance(0.02);
        const auto present = pagesPresent(tester);
        seen.insert(present.begin(), present.end());
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1})) << "page 3 is never shown";
    EXPECT_EQ(pagesPresent(tester), (std::set<int>{1}));
}

TEST(OnboardingTabView, AnIndexOutsideThePagesShowsNothing) {
    // At the start.
    auto outside = std::make_shared<Pages>();
    outside->index = 7;
    ViewTester start(PagesHost{outside});
    EXPECT_TRUE(pagesPresent(start).empty());
    outside->select(2);
    start.advance(0.5);
    EXPECT_EQ(pagesPresent(start), (std::set<int>{2}));
    outside->select(-1);
    start.advance(0.5);
    EXPECT_TRUE(pagesPresent(start).empty());

    // An index that leaves the pages after the change, before the page is shown: the delayed
    // step reads it when it runs and shows nothing.
    auto pages = std::make_shared<Pages>();
    ViewTester later(PagesHost{pages});
    pages->select(2);
    later.settle();
    pages->index = 9;  // unseen by the host
    later.advance(0.5);
    EXPECT_TRUE(pagesPresent(later).empty());

    // No pages at all.
    auto none = std::make_shared<Pages>();
    none->count = 0;
    ViewTester empty(PagesHost{none});
    none->select(1);
    empty.advance(0.5);
    EXPECT_TRUE(pagesPresent(empty).empty());
    empty.render();
}

}  // namespace
}  // namespace zazizi
