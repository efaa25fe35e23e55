/*
 * Checks how views keep and lose state. State and StateObject values survive recomputation of a
 * parent, but are replaced when their branch is removed or their id changes. Other tests check
 * that several model writes before one settle cause one recomputation, and that bindings project
 * into struct members while constant bindings ignore writes. They also check that appear,
 * disappear, change, receive and task hooks run in order and on the main actor. Each test changes
 * a shared Controls model from outside, then calls settle or advance on the ViewTester before
 * reading the result.
 */
#include <gtest/gtest.h>

#include <thread>

#include "concurrency/subject.hpp"
#include "concurrency/task.hpp"
#include "test_models.hpp"
#include "ui/testing.hpp"
#include "ui/ui.hpp"

namespace ui {
namespace {

using testing::Controls;
using testing::TrackedModel;
using testing::ViewTester;
using Log = std::shared_ptr<std::vector<std::string>>;

// A view with state of its own and a model it owns.
struct CounterView {
    // Declared before model: members are initialised in order, so the model's factory captures the
    // log already set by CounterView{log}.
    Log log;
    State<int> taps{0};
    // The tests count the "model made" and "model gone" entries in this log to see when a model is
    // built and dropped.
    StateObject<TrackedModel> model{[log = log] { return std::make_shared<TrackedModel>(log); }};

    View body() const {
        // The button's closure captures a copy of the State handle rather than this, so it does
        // not depend on this view value living on.
        auto taps = this->taps;
        return VStack({Text("taps " + std::to_string(*taps)), Text("value " + std::to_string(model->value.get())),
                       Button([taps] { taps.modify([](int& count) { ++count; }); }, Text("tap"))});
    }
};

struct CounterHost {
    ObservedObject<Controls> controls;
    Log log;

    View body() const {
        return VStack({If(controls->shown.get(), CounterView{log}),
                       Text("generation " + std::to_string(controls->generation.get()))});
    }
};

TEST(ViewState, SurvivesRecomputationButNotTheRemovalOfItsBranch) {
    auto controls = std::make_shared<Controls>();
    auto log = std::make_shared<std::vector<std::string>>();
    ViewTester tester(CounterHost{controls, log});
    // Two taps bring the counter to 2, the value checked after each change below.
    tester.tap(tester.findText("tap"));
    tester.tap(tester.findText("tap"));
    ASSERT_TRUE(tester.findText("taps 2"));

    // The parent is recomputed; the child's state and model stay.
    controls->generation = 1;
    // The host is recomputed for the new generation; a log still holding a single "model made"
    // shows that CounterView's model was not rebuilt.
    tester.settle();
    EXPECT_TRUE(tester.findText("generation 1"));
    EXPECT_TRUE(tester.findText("taps 2"));
    EXPECT_EQ(*log, std::vector<std::string>{"model made"});

    // The branch goes, and its state and model with it.
    controls->shown = false;
    tester.settle();
    EXPECT_FALSE(tester.findText("taps 2"));
    EXPECT_EQ(*log, (std::vector<std::string>{"model made", "model gone"}));

    // Back again: new state, new model.
    controls->shown = true;
    tester.settle();
    EXPECT_TRUE(tester.findText("taps 0"));
    // The new model adds a second "model made" after "model gone".
    EXPECT_EQ(log->back(), "model made");
}

TEST(ViewState, AChangedIdReplacesTheViewAndItsState) {
    auto controls = std::make_shared<Controls>();
    auto log = std::make_shared<std::vector<std::string>>();
    struct Host {
        ObservedObject<Controls> controls;
        Log log;
        // The id is the generation number, so changing it to 7 gives CounterView a new identity
        // and fresh state.
        View body() const { return View(CounterView{log}).id(controls->generation.get()); }
    };
    ViewTester tester(Host{controls, log});
    tester.tap(tester.findText("tap"));
    ASSERT_TRUE(tester.findText("taps 1"));
    controls->generation = 7;
    tester.settle();
    EXPECT_TRUE(tester.findText("taps 0"));
    // The new model is made before the old one goes, so the log shows two "model made" entries
    // before "model gone".
    EXPECT_EQ(*log, (std::vector<std::string>{"model made", "model made", "model gone"}));
}

TEST(ViewState, ChangesOfOneTurnRecomputeOnce) {
    auto controls = std::make_shared<Controls>();
    auto evaluations = std::make_shared<int>(0);
    struct Reader {
        ObservedObject<Controls> controls;
        std::shared_ptr<int> evaluations;
        View body() const {
            ++*evaluations;
            return Text(controls->label.get() + " " + std::to_string(controls->generation.get()));
        }
    };
    ViewTester tester(Reader{controls, evaluations});
    // Counted after construction, so only recomputations caused by the writes below are measured.
    const int before = *evaluations;
    // Three writes to two fields before one settle must lead to a single body evaluation that
    // shows the last values.
    controls->label = "b";
    controls->generation = 2;
    controls->generation = 3;
    tester.settle();
    EXPECT_EQ(*evaluations, before + 1);
    EXPECT_TRUE(tester.findText("b 3"));

    // A view that does not read the model is not recomputed by it.
    struct Blind {
        std::shared_ptr<int> evaluations;
        View body() const {
            ++*evaluations;
            return Text("blind");
        }
    };
    auto blindEvaluations = std::make_shared<int>(0);
    // Only Reader reads generation, so Blind's count must not move when generation changes.
    ViewTester blind(VStack({View(Blind{blindEvaluations}), View(Reader{controls, evaluations})}));
    const int blindBefore = *blindEvaluations;
    controls->generation = 4;
    blind.settle();
    EXPECT_EQ(*blindEvaluations, blindBefore);
}

struct Panels {
    std::optional<std::string> settings;
    std::optional<std::string> info;
    bool operator==(const Panels&) const = default;
};

TEST(ViewState, BindingsWriteThroughProjectionsAndReadOnlyOnesIgnoreWrites) {
    struct Opener {
        Binding<std::optional<std::string>> settings;
        Binding<bool> readOnly;
        View body() const {
            auto settings = this->settings;
            auto readOnly = this->readOnly;
            return HStack({Button([settings] { settings.set("emoji_bar_button"); }, Text("open")),
                           Button([readOnly] { readOnly.set(true); }, Text("try"))});
        }
    };
    struct Screen {
        // info starts as "kept", so the test can see that writing settings through the member
        // binding leaves it untouched.
        State<Panels> panels{Panels{std::nullopt, std::string("kept")}};
        View body() const {
            const Panels& shown = *panels;
            return VStack({Text("settings " + shown.settings.value_or("none")),
                           Text("info " + shown.info.value_or("none")),
                           Opener{panels.binding().member(&Panels::settings), Binding<bool>::constant(false)}});
        }
    };
    ViewTester tester(Screen{});
    // The write to the constant binding happens first; the screen must still show "settings none"
    // afterwards.
    tester.tap(tester.findText("try"));
    EXPECT_TRUE(tester.findText("settings none"));
    tester.tap(tester.findText("open"));
    EXPECT_TRUE(tester.findText("settings emoji_bar_button"));
    // Writing one field left the other as it was.
    EXPECT_TRUE(tester.findText("info kept"));
}

TEST(ViewLifecycle, AppearDisappearAndChangeRunInOrder) {
    auto controls = std::make_shared<Controls>();
    auto events = std::make_shared<std::vector<std::string>>();
    struct Watcher {
        ObservedObject<Controls> controls;
        Log events;
        View body() const {
            auto events = this->events;
            return VStack({If(controls->shown.get(), Text("watched")
                                                         .onAppear([events] { events->push_back("appear"); })
                                                         .onDisappear([events] { events->push_back("disappear"); })),
                           Text("g").onChange(controls->generation.get(), [events](const int& before, const int& after) {
                               events->push_back("change " + std::to_string(before) + " to " + std::to_string(after));
                           })});
        }
    };
    ViewTester tester(Watcher{controls, events});
    controls->generation = 5;
    tester.settle();
    controls->shown = false;
    tester.settle();
    controls->shown = true;
    tester.settle();
    // The first render gives "appear". onChange reports only the later change from 0 to 5, not the
    // initial value. Hiding and showing give "disappear" and then "appear".
    EXPECT_EQ(*events, (std::vector<std::string>{"appear", "change 0 to 5", "disappear", "appear"}));
}

TEST(ViewLifecycle, ValuesAViewReceivesArriveOnTheMainActor) {
    concurrency::PassthroughSubject<int> subject;
    auto received = std::make_shared<std::vector<int>>();
    struct Listener {
        concurrency::Publisher<int> values;
        std::shared_ptr<std::vector<int>> received;
        View body() const {
            auto received = this->received;
            return Text("listening").onReceive(values, [received](const int& value) { received->push_back(value); });
        }
    };
    ViewTester tester(Listener{subject.publisher(), received});
    // Values are sent from another thread and the thread is joined, yet nothing is recorded until
    // settle runs the main actor's work.
    std::thread sender([&] {
        subject.send(1);
        subject.send(2);
    });
    sender.join();
    EXPECT_TRUE(received->empty());
    tester.settle();
    EXPECT_EQ(*received, (std::vector<int>{1, 2}));
}

// Records "started", then sleeps for one hour. Cancellation comes as a CancellationError thrown
// from the await and is recorded as "cancelled"; a sleep that runs its course records "finished".
asio::awaitable<void> waitLong(std::shared_ptr<std::vector<std::string>> events) {
    events->push_back("started");
    try {
        co_await concurrency::sleep(std::chrono::hours(1));
        events->push_back("finished");
    } catch (const concurrency::CancellationError&) {
        events->push_back("cancelled");
    }
}

TEST(ViewLifecycle, ATaskIsCancelledWhenItsViewDisappears) {
    auto controls = std::make_shared<Controls>();
    auto events = std::make_shared<std::vector<std::string>>();
    struct Worker {
        ObservedObject<Controls> controls;
        Log events;
        View body() const {
            auto events = this->events;
            // The task belongs to the Text inside If, so hiding the branch cancels the coroutine
            // and showing it again starts a new one.
            return If(controls->shown.get(), Text("working").task([events] { return waitLong(events); }));
        }
    };
    ViewTester tester(Worker{controls, events});
    EXPECT_EQ(*events, std::vector<std::string>{"started"});
    controls->shown = false;
    tester.settle();
    EXPECT_EQ(*events, (std::vector<std::string>{"started", "cancelled"}));
    // Shown again, the task starts again.
    controls->shown = true;
    tester.settle();
    EXPECT_EQ(events->back(), "started");
    // Advancing two hours moves the clock past the one-hour sleep, so the second run finishes.
    tester.advance(2 * 3600);
    EXPECT_EQ(events->back(), "finished");
}

TEST(ViewEnvironment, TextSettingsAndDisablingFlowDown) {
    // Font, tracking, line limit and colour are set once on the VStack and must reach the Text
    // inside it.
    ViewTester tester(VStack({Text("styled"), Button([] {}, Text("off")).disabled(false).disabled(true)})
                          .font(Font::custom("MakiSans-Regular", 18))
                          .tracking(2)
                          .lineLimit(1)
                          .foregroundStyle(graphics::Color::white()));
    const auto style = tester.findText("styled").textStyle();
    EXPECT_EQ(style.font.family, "MakiSans-Regular");
    EXPECT_EQ(style.font.size, 18);
    EXPECT_EQ(style.tracking, 2);
    // lineLimit(1) appears in the text's style as wraps being false.
    EXPECT_FALSE(style.wraps);
    EXPECT_EQ(style.color, graphics::Color::white());
    // An inner enabling does not undo an outer disabling.
    EXPECT_FALSE(tester.findText("off").isEnabled());
}

}  // namespace
}  // namespace ui
