/*
 * Drives modal presentations and the share and permission dialogs through a ViewTester. Taps,
 * drags, keys and clock advances go to its screen, and the tests check the presented layers, the
 * texts in the front layer or rendered pixels. Presenter and CoveredScreen are views whose
 * presentations follow either their own state or a Controls model's generation. A test presents
 * something by tapping, or by setting generation and settling. The permission and share tests work
 * inside a TemporaryFolder and point the shared permission store, HOME, XDG_CONFIG_HOME and PATH
 * into it; the store and PATH are set back before the folder goes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "concurrency/main_actor.hpp"
#include "foundation/error.hpp"
#include "sys/permissions.hpp"
#include "sys/url_opener.hpp"
#include "test_models.hpp"
#include "ui/clipboard.hpp"
#include "ui/permission_prompt.hpp"
#include "ui/share_sheet.hpp"
#include "ui/testing.hpp"
#include "ui/ui.hpp"

namespace ui {
namespace {

using testing::Controls;
using testing::ViewTester;
using Log = std::shared_ptr<std::vector<std::string>>;
namespace fs = std::filesystem;

// A fresh folder for one test, removed afterwards.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::random_device random;
        // A random number in the name makes it unlikely that two runs pick the same folder.
        path_ = fs::temp_directory_path() / ("quimbel-ui-" + std::to_string(random()));
        fs::create_directories(path_);
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        // Errors go into the error_code, so a failed removal is reported there instead of thrown
        // from the destructor.
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void writeFile(const fs::path& path, const std::string& content) {
    // The stream is a temporary, so the file is flushed and closed by the end of the statement,
    // before any later read.
    std::ofstream(path, std::ios::binary) << content;
}

std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    // Reads the whole file byte for byte. A file that cannot be opened gives an empty string,
    // which keeps the polling loop below waiting until the opener has written something.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A view with a sheet and an alert that follow its own state, and a full-screen cover that follows
// controls->generation. Its alert buttons append "go" or "cancel" to log.
struct Presenter {
    State<bool> sheet{false};
    State<bool> alert{false};
    ObservedObject<Controls> controls;
    Log log;

    View body() const {
        // Copies of the state handles and the log pointer, so the closures capture them by value
        // instead of capturing this.
        auto sheet = this->sheet;
        auto alert = this->alert;
        auto log = this->log;
        // The cover shows only while generation is 1; with a read-only binding, it goes only when
        // generation changes.
        const bool covering = controls->generation.get() == 1;
        return VStack({Button([sheet] { sheet.set(true); }, Text("show sheet")),
                       Button([alert] { alert.set(true); }, Text("show alert")),
                       Text(std::string("sheet ") + (*sheet ? "on" : "off"))})
            .sheet(sheet.binding(), Text("in the sheet").frame({.maxWidth = infinity, .maxHeight = infinity}))
            .fullScreenCover(Binding<bool>::readOnly([covering] { return covering; }),
                             Text("covering"))
            .alert("Careful", alert.binding(),
                   {AlertButton{"Cancel", [log] { log->push_back("cancel"); }, AlertButtonRole::cancel},
                    AlertButton{"Go", [log] { log->push_back("go"); }}},
                   "Something happens");
    }
};

TEST(Presentation, ASheetShowsWhileItsBindingHoldsAndClosesByDragOrEscape) {
    auto controls = std::make_shared<Controls>();
    auto log = std::make_shared<std::vector<std::string>>();
    ViewTester tester(Presenter{false, false, controls, log});
    tester.tap(tester.findText("show sheet"));
    ASSERT_EQ(tester.screen().presentedLayers().size(), 1u);
    EXPECT_TRUE(tester.screen().frontLayer().findText("in the sheet"));
    // Advancing 0.4 seconds after each presentation change lets its animation run out before the
    // next input.
    tester.advance(0.4);
    // Taps go to the sheet only.
    tester.tap(tester.findText("show alert"));
    EXPECT_TRUE(tester.screen().presentedLayers().size() == 1u);

    // Escape dismisses the sheet and writes false back through its binding, so the label reads
    // "sheet off".
    tester.screen().keyDown(Key::escape);
    tester.advance(0.4);
    EXPECT_TRUE(tester.screen().presentedLayers().empty());
    EXPECT_TRUE(tester.findText("sheet off"));

    tester.tap(tester.findText("show sheet"));
    tester.advance(0.4);
    // A drag from mid-screen down to y 800 dismisses the sheet the same way.
    tester.drag({196, 400}, {196, 800});
    tester.advance(0.4);
    EXPECT_TRUE(tester.findText("sheet off"));
    EXPECT_TRUE(tester.screen().presentedLayers().empty());
}

TEST(Presentation, PresentationsInsidePresentationsGoWithTheScreen) {
    // Held in a unique_ptr so it can be destroyed while both presentations are still up.
    auto tester = std::make_unique<ViewTester>(
        Text("under").sheet(Binding<bool>::constant(true),
                            Text("sheet").alert("Inside", Binding<bool>::constant(true), {AlertButton{"OK"}})));
    // The alert inside the sheet adds a second layer, in front of the sheet.
    ASSERT_EQ(tester->screen().presentedLayers().size(), 2u);
    EXPECT_TRUE(tester->screen().frontLayer().findText("Inside"));
    // Destroying the tester with a sheet and an alert up must tear both down with the screen.
    tester.reset();
}

TEST(Presentation, ACoverFollowsAGetOnlyConditionAndIgnoresEscape) {
    auto controls = std::make_shared<Controls>();
    auto log = std::make_shared<std::vector<std::string>>();
    ViewTester tester(Presenter{false, false, controls, log});
    controls->generation = 1;
    tester.settle();
    ASSERT_TRUE(tester.screen().frontLayer().findText("covering"));
    tester.screen().keyDown(Key::escape);
    tester.advance(0.4);
    EXPECT_TRUE(tester.screen().frontLayer().findText("covering"));
    // Generation 2 no longer equals 1, so the cover goes.
    controls->generation = 2;
    tester.advance(0.4);
    EXPECT_TRUE(tester.screen().presentedLayers().empty());
}

const graphics::Color coverBlue = graphics::Color::rgb255(40, 60, 220);

// A cover whose content fills the screen from a geometry reader, as the translator's card does.
struct CoveredScreen {
    ObservedObject<Controls> controls;
    View body() const {
        const bool covering = controls->generation.get() == 1;
        // The setter does nothing, so only generation decides whether the cover shows.
        const Binding<bool> covered([covering] { return covering; }, [](bool) {});
        const auto card = GeometryReader([](const GeometryProxy& proxy) {
            return Color(coverBlue).frame(proxy.size.width, proxy.size.height);
        });
        return Color(graphics::Color::rgb255(116, 44, 239))
            .ignoresSafeArea()
            .fullScreenCover(covered, View(card).ignoresSafeArea());
    }
};

TEST(Presentation, EveryFrameOfACoverComingInIsFullyPainted) {
    auto controls = std::make_shared<Controls>();
    ViewTester tester(CoveredScreen{controls});
    // Made inside withDefaultAnimation, so the cover comes in animated over the frames below.
    withDefaultAnimation([&] { controls->generation = 1; });
    tester.settle();
    // 21 frames of 1/60 second, about 0.35 seconds, follow the cover in; each is rendered at scale
    // 1 and checked.
    for (int frame = 1; frame <= 21; ++frame) {
        SCOPED_TRACE(frame);
        tester.advance(1.0 / 60);
        const auto bitmap = tester.render(1);
        // The cover rises from the bottom edge: what it covers already shows its content.
        int whiteRows = 0;
        // The centre column is scanned top to bottom. A pixel above 0.95 in all three channels
        // counts as white, and none may appear: the screen behind is purple and the card is blue.
        for (int y = 0; y < bitmap.height(); ++y) {
            const auto colour = bitmap.pixel(bitmap.width() / 2, y);
            whiteRows += colour.red > 0.95 && colour.green > 0.95 && colour.blue > 0.95;
        }
        EXPECT_EQ(whiteRows, 0);
        // The bottom row is under the rising cover from the first frame, so it must already be the
        // cover's blue, to within 0.02.
        const auto bottom = bitmap.pixel(bitmap.width() / 2, bitmap.height() - 1);
        EXPECT_NEAR(bottom.blue, coverBlue.blue, 0.02);
        EXPECT_NEAR(bottom.red, coverBlue.red, 0.02);
    }
}

TEST(Presentation, AnAlertButtonClosesTheAlertThenRunsItsAction) {
    auto controls = std::make_shared<Controls>();
    auto log = std::make_shared<std::vector<std::string>>();
    ViewTester tester(Presenter{false, false, controls, log});
    tester.tap(tester.findText("show alert"));
    tester.advance(0.4);
    EXPECT_TRUE(tester.findText("Something happens"));
    // Go closes the alert and runs its action, so after the advance the log holds only "go" and no
    // layer is left.
    tester.tap(tester.findText("Go"));
    tester.advance(0.4);
    EXPECT_EQ(*log, std::vector<std::string>{"go"});
    EXPECT_TRUE(tester.screen().presentedLayers().empty());
    // Shown again and dismissed with the other button.
    tester.tap(tester.findText("show alert"));
    // There is no advance between showing the alert and tapping Cancel, and the log is read
    // straight after the tap.
    tester.tap(tester.findText("Cancel"));
    EXPECT_EQ(log->back(), "cancel");
}

// An alert shows its texts whole: the title and the message take the lines they need, and two
// buttons whose titles do not fit side by side are stacked.
TEST(Presentation, AnAlertShowsItsTextsWhole) {
    struct Case {
        std::vector<AlertButton> buttons;
        bool sideBySide;
    };
    // "No" and "Yes" fit side by side; the long first title forces the buttons into a column.
    const Case cases[] = {
        {{AlertButton{"No"}, AlertButton{"Yes", nullptr, AlertButtonRole::cancel}}, true},
        {{AlertButton{"Ask App Not to Track"}, AlertButton{"Allow", nullptr, AlertButtonRole::cancel}}, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.buttons.front().title);
        ViewTester tester(Text("app"));
        // A title a little longer than its message, which once lost its last line.
        tester.screen().presentAlert("Приложение «Квимбел» запрашивает доступ к камере",
                                     "Квимбел снимает вас, пока вы говорите с кошкой, чтобы сделать видео вашего "
                                     "разговора, которое можно посмотреть и отправить друзьям.",
                                     test.buttons);
        tester.advance(0.4);
        // The title, the message and the two button titles are the four texts of the front layer.
        const auto texts = tester.screen().frontLayer().findAll([](const ViewNode& node) { return node.text().has_value(); });
        ASSERT_EQ(texts.size(), 4u);
        for (const auto& text : texts) {
            // Each text is laid out again in the frame it was given and must come out whole.
            EXPECT_FALSE(graphics::TextLayout(*text.text(), text.textStyle(), text.frame().size).isTruncated())
                << *text.text();
        }
        const Rect first = tester.findText(test.buttons[0].title).frame();
        const Rect second = tester.findText(test.buttons[1].title).frame();
        // Buttons side by side share a centre line to within a point; stacked ones do not.
        EXPECT_EQ(std::abs(first.midY() - second.midY()) < 1, test.sideBySide);
    }
}

TEST(Presentation, ThePermissionPromptAsksOnceAndTheAnswerIsKept) {
    TemporaryFolder folder;
    // The shared permission store is replaced by one whose file lives in the temporary folder, so
    // the answer is kept there.
    sys::PermissionStore::setShared(sys::PermissionStore(folder.path() / "permissions.plist", sys::PermissionPolicies()));
    ViewTester tester(Text("app"));
    // The prompt is tied to the tester's screen, so requestAccess shows its dialog there.
    PermissionPrompt prompt(tester.screen());

    // Atomic, so the values the callback sets can be read here whichever thread runs it.
    std::atomic<int> answers{0};
    std::atomic<bool> granted{false};
    sys::PermissionStore::shared().requestAccess(sys::PermissionKind::camera, [&](bool answer) {
        granted = answer;
        ++answers;
    });
    tester.settle();
    ASSERT_TRUE(tester.findText("“Quimbel” Would Like to Access the Camera"));
    tester.tap(tester.findText("Allow"));
    // Waits up to 10 seconds for the answer, settling the screen each turn so pending work can
    // run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (answers == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        tester.settle();
    }
    EXPECT_TRUE(granted);
    EXPECT_EQ(sys::PermissionStore::shared().status(sys::PermissionKind::camera), sys::PermissionStatus::authorized);

    // Asked again: answered from the store, no prompt.
    tester.advance(0.4);
    // The second request must be answered from the stored authorization, so no layer is presented.
    sys::PermissionStore::shared().requestAccess(sys::PermissionKind::camera, [&](bool) { ++answers; });
    tester.settle();
    EXPECT_TRUE(tester.screen().presentedLayers().empty());
    // Points the shared store elsewhere before the folder and its permissions file are removed.
    sys::PermissionStore::setShared(sys::PermissionStore(folder.path() / "unused.plist", sys::PermissionPolicies()));
}

TEST(ShareSheet, SavesCopiesUnderFreeNamesWithoutTouchingWhatIsThere) {
    TemporaryFolder folder;
    const fs::path movie = folder.path() / "translation-share.mov";
    writeFile(movie, "movie bytes");
    // The target does not exist yet; saveCopy has to create it, nested level included.
    const fs::path target = folder.path() / "Videos" / "nested";

    const fs::path first = saveCopy(movie, target);
    EXPECT_EQ(first, target / "translation-share.mov");
    // The first copy is overwritten to act as a file of the user's own, which the next save must
    // leave alone.
    writeFile(first, "the user's own file");
    const fs::path second = saveCopy(movie, target);
    // The taken name gets " 2" before the extension.
    EXPECT_EQ(second, target / "translation-share 2.mov");
    EXPECT_EQ(readFile(second), "movie bytes");
    EXPECT_EQ(readFile(first), "the user's own file");
    // Nothing half-written stays behind.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(target)) ++entries;
    // Only the two copies are left in the folder.
    EXPECT_EQ(entries, 2);

    EXPECT_THROW(saveCopy(folder.path() / "missing.mov", target), foundation::Error);
}

TEST(ShareSheet, SavesToThePickedFolderCopiesAndOpensWithoutAShell) {
    TemporaryFolder folder;
    const fs::path movie = folder.path() / "result.mov";
    writeFile(movie, "movie");
    fs::create_directories(folder.path() / "home" / "Videos" / "Cats");
    // HOME and XDG_CONFIG_HOME point into the folder, so the sheet offers the Videos folder made
    // there.
    setenv("HOME", (folder.path() / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder.path() / "config").c_str(), 1);

    // A stand-in for the desktop's opener that records the arguments it was given.
    const fs::path bin = folder.path() / "bin";
    fs::create_directories(bin);
    const fs::path record = folder.path() / "opened.txt";
    // The script appends each argument it gets to the record file on its own line, so the file
    // shows how the arguments were split.
    writeFile(bin / "xdg-open", "#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\n' \"$argument\" >> '" +
                                     record.string() + "'; done\n");
    // owner_all makes the script executable.
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string path = getenv("PATH") ? getenv("PATH") : "";
    // Putting bin at the front of PATH makes this xdg-open the one that is found first.
    setenv("PATH", (bin.string() + ":" + path).c_str(), 1);

    // The address carries shell syntax: a semicolon, $(...), ${IFS} and backticks. The checks
    // below expect it to reach the opener as plain text, with nothing in it run.
    const auto web = foundation::URL::parse("https://example.com/a;$(touch${IFS}pwned)&b=`id`").value();
    ViewTester tester(ShareSheet({ShareItem::url(foundation::URL::fileURL(movie)), ShareItem::url(web)}));
    EXPECT_TRUE(tester.findText("Save to “Videos”"));
    // The close button shows its whole title.
    const auto close = tester.findText("Close");
    ASSERT_TRUE(close);
    EXPECT_FALSE(graphics::TextLayout(*close.text(), close.textStyle(), close.frame().size).isTruncated());

    // Pick the Cats folder, then save.
    tester.tap(tester.findText("Choose Folder…"));
    tester.tap(tester.findText("Cats"));
    tester.tap(tester.findText("Choose"));
    // After Cats is chosen the button's label follows the picked folder, and saving copies the
    // movie there under its own name.
    tester.tap(tester.findText("Save to “Cats”"));
    EXPECT_EQ(readFile(folder.path() / "home" / "Videos" / "Cats" / "result.mov"), "movie");

    tester.tap(tester.findText("Copy"));
    // Copy puts the items on the clipboard one per line, the file URL as a plain path.
    EXPECT_EQ(Clipboard::text(), movie.string() + "\n" + web.absoluteString());

    tester.tap(tester.findText("Open"));
    // Each address reaches the opener as one argument, exactly as written.
    const std::string fileLine = foundation::URL::fileURL(movie).absoluteString() + "\n";
    const std::string webLine = web.absoluteString() + "\n";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The record is polled for up to 10 seconds until it is long enough to hold both lines.
    while (readFile(record).size() < fileLine.size() + webLine.size() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string opened = readFile(record);
    // Either order is accepted, since the test does not fix the order in which the two opens reach
    // the opener.
    EXPECT_TRUE(opened == fileLine + webLine || opened == webLine + fileLine) << opened;
    // No file named pwned in the working directory means the $(touch ...) part was not run by a
    // shell.
    EXPECT_FALSE(fs::exists("pwned"));
    // Other kinds of address are not handed to the desktop at all.
    EXPECT_FALSE(sys::openURL(foundation::URL::parse("smb://server/share").value()));
    setenv("PATH", path.c_str(), 1);
}

}  // namespace
}  // namespace ui
