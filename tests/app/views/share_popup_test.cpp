/*
 * Checks that a ShareableEntity hands out its URL both as placeholder and as item, with its topic
 * as the subject, and that SharePopup lists its items in the order given. SharingScreen rebuilds
 * its popup from an observable generation number, so changing that number while the sheet shows
 * checks that the items first shown stay.
 */
#include "views/share_popup.hpp"

#include <gtest/gtest.h>

#include "concurrency/observable.hpp"
#include "screen_test_support.hpp"
#include "ui/testing.hpp"
#include "ui/ui.hpp"

namespace quimbel {
namespace {

using ui::testing::ViewTester;

TEST(ShareableEntity, OffersItsItemEverywhereAndItsTopicAsTheSubject) {
    const auto url = *foundation::URL::parse("https://quimbel.example/app");
    const ShareableEntity entity(url, "Talk to your cat with Quimbel");
    EXPECT_EQ(std::get<foundation::URL>(entity.placeholderItem()).absoluteString(), url.absoluteString());
    EXPECT_EQ(std::get<foundation::URL>(entity.item()).absoluteString(), url.absoluteString());
    EXPECT_EQ(entity.subject(), "Talk to your cat with Quimbel");

    const auto item = entity.shareItem();
    EXPECT_EQ(std::get<foundation::URL>(item.value).absoluteString(), url.absoluteString());
    EXPECT_EQ(item.subject, "Talk to your cat with Quimbel");
}

// Which items the screen wants to share; a test changes them while the sheet shows.
struct Sharing : concurrency::ObservableObject {
    // Starts at 1, so the first build's items end in "1"; the popup test later sets it to 2.
    concurrency::Published<int> generation{*this, 1};
};

struct SharingScreen {
    ui::ObservedObject<Sharing> sharing;

    ui::View body() const {
        const int generation = sharing->generation.get();
        // The movie and invitation names carry the generation, so the test can tell which build's
        // items are on screen.
        const auto movie = foundation::URL::fileURL("/tmp/translation-share-" + std::to_string(generation) + ".mov");
        auto invitation = std::make_shared<const ShareableEntity>(
            ShareableValue(std::string("Meet Quimbel, take " + std::to_string(generation))), "Quimbel");
        return SharePopup({movie, invitation});
    }
};

TEST(SharePopup, ShowsItsItemsInOrderAndKeepsThemOnceShown) {
    auto sharing = std::make_shared<Sharing>();
    ViewTester tester(SharingScreen{sharing});
    const auto movie = tester.findText("translation-share-1.mov");
    const auto invitation = tester.findText("Meet Quimbel, take 1");
    ASSERT_TRUE(movie);
    ASSERT_TRUE(invitation);
    // A smaller minY is higher on screen: the movie, given first, shows above the invitation.
    EXPECT_LT(movie.frame().minY(), invitation.frame().minY());

    sharing->generation = 2;
    tester.settle();
    // After the screen rebuilds with generation 2, the items of generation 1 still show and the
    // new movie does not.
    EXPECT_TRUE(tester.findText("translation-share-1.mov"));
    EXPECT_TRUE(tester.findText("Meet Quimbel, take 1"));
    EXPECT_FALSE(tester.findText("translation-share-2.mov"));
}

}  // namespace
}  // namespace quimbel
