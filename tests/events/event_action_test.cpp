// EventAction: which subscription RemoveListener takes (a table of steps such
// as "on A; once B; remove A+B" against two emissions), listener identities,
// changes during an emission, removal by owner, and the untyped face, whose
// EventValue arguments are converted or refused before any listener runs.
#include <gtest/gtest.h>

#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "events/event_action.h"

namespace ardel {
namespace {

using Calls = std::vector<std::string>;

// A listener owner: its Hit is a member function bound to it, so listeners
// built separately from the same recorder compare equal.
struct Recorder {
    Calls* calls;
    std::string name;
    void Hit(int v) { calls->push_back(name + std::to_string(v)); }
};

Calls g_freeCalls;
void FreeHit(int v) { g_freeCalls.push_back("F" + std::to_string(v)); }

class EventActionTest : public ::testing::Test {
protected:
    using Action = EventAction<int>;
    using L = Action::ListenerType;

    L Of(Recorder& r) { return L::Bind<&Recorder::Hit>(&r); }

    // "A", "B", "C" or a combination such as "A+B".
    L Parse(const std::string& text) {
        L out;
        for (char c : text) {
            if (c != '+') {
                out = out + Of(c == 'A' ? a : c == 'B' ? b : cc);
            }
        }
        return out;
    }

    // Runs "on A; once B; remove A+B" style steps.
    void Run(const std::string& steps) {
        std::istringstream in(steps);
        std::string op, who;
        while (in >> op >> who) {
            if (!who.empty() && who.back() == ';') {
                who.pop_back();
            }
            if (op == "on") {
                action.On(Parse(who));
            } else if (op == "once") {
                action.Once(Parse(who));
            } else if (op == "remove") {
                action.RemoveListener(Parse(who));
            } else {
                FAIL() << "bad step " << op;
            }
        }
    }

    Calls EmitAndTake(int v) {
        calls.clear();
        action.Emit(v);
        return calls;
    }

    Calls calls;
    Recorder a{&calls, "A"}, b{&calls, "B"}, cc{&calls, "C"};
    Action action;
};

struct RemoveCase {
    const char* name;
    const char* steps;
    Calls first;   // called in the first emission
    Calls second;  // and in the next one
};
void PrintTo(const RemoveCase& c, std::ostream* os) { *os << c.name; }


class RemoveOrderTest : public EventActionTest, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(RemoveOrderTest, FollowsSubscriptionRules) {
    Run(GetParam().steps);
    EXPECT_EQ(EmitAndTake(1), GetParam().first);
    EXPECT_EQ(EmitAndTake(2), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveOrderTest,
    ::testing::Values(
        RemoveCase{"TwiceRunsTwice", "on A; on A", {"A1", "A1"}, {"A2", "A2"}},
        RemoveCase{"RemovesLastOccurrence", "on A; on B; on A; remove A", {"A1", "B1"}, {"A2", "B2"}},
        RemoveCase{"OnceFirstWhenAfterPlain", "on A; once A; remove A", {"A1"}, {"A2"}},
        RemoveCase{"OnceFirstWhenBeforePlain", "once A; on B; on A; remove A", {"B1", "A1"}, {"B2", "A2"}},
        RemoveCase{"SecondRemoveTakesPlain", "on A; once A; remove A; remove A", {}, {}},
        RemoveCase{"FirstOfTwoOncesGoes", "once A; on B; once A; remove A", {"B1", "A1"}, {"B2"}},
        RemoveCase{"CombinedLastContiguous", "on A; on B; on A; on B; remove A+B", {"A1", "B1"}, {"A2", "B2"}},
        RemoveCase{"CombinedNotContiguous", "on A; on B; on C; remove A+C", {"A1", "B1", "C1"}, {"A2", "B2", "C2"}},
        RemoveCase{"PartOfCombinedSubscription", "on A+B; remove A", {"B1"}, {"B2"}},
        RemoveCase{"CombinedOnceNotMatchedByPart", "once A+B; remove A", {"A1", "B1"}, {}},
        RemoveCase{"CombinedOnceMatchedWhole", "once A+B; on C; remove A+B", {"C1"}, {"C2"}},
        RemoveCase{"AbsentChangesNothing", "on A; remove B", {"A1"}, {"A2"}},
        RemoveCase{"OnceRunsInOneEmission", "on A; once B; on C", {"A1", "B1", "C1"}, {"A2", "C2"}},
        RemoveCase{"SameOnceTwiceRunsTwiceOnce", "once A; once A", {"A1", "A1"}, {}},
        RemoveCase{"OnceLeavesPlainOfSameListener", "on A; once A", {"A1", "A1"}, {"A2"}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(EventActionTest, FreeFunctionsAndLambdasHaveTheirOwnIdentity) {
    g_freeCalls.clear();
    action.On(L::Of<&FreeHit>());
    action.RemoveListener(L::Of<&FreeHit>());
    auto lambda = [this](int v) { calls.push_back("l" + std::to_string(v)); };
    L first(lambda);
    action.On(first);
    action.RemoveListener(L(lambda));  // made separately: another listener
    EXPECT_EQ(EmitAndTake(1), Calls{"l1"});
    EXPECT_TRUE(g_freeCalls.empty());
    action.RemoveListener(first);
    EXPECT_EQ(EmitAndTake(1), Calls{});
}

TEST_F(EventActionTest, ExplicitIdentityMatchesAcrossValues) {
    int table = 0, function = 0;  // stand for a script table and function
    ListenerIdentity id{&table, &function};
    action.On(L([this](int) { calls.push_back("x"); }, id));
    action.On(Of(a));
    action.RemoveListener(L([](int) {}, id));
    EXPECT_EQ(EmitAndTake(1), Calls{"A1"});
}

TEST_F(EventActionTest, EmptyListenerChangesNothing) {
    action.On(Of(a));
    action.On(L{});
    action.Once(L{});
    action.RemoveListener(L{});
    EXPECT_EQ(action.Listeners()->size(), 1u);
    EXPECT_EQ(EmitAndTake(1), Calls{"A1"});
}

TEST_F(EventActionTest, FailingOnceListenerStaysSubscribed) {
    int runs = 0;
    bool fail = true;
    action.Once(L([&](int) {
        ++runs;
        if (fail) {
            throw std::runtime_error("not yet");
        }
    }));
    action.On(Of(b));
    EXPECT_THROW(action.Emit(1), EmitEventException);
    EXPECT_TRUE(calls.empty()) << "listeners after the failing one must not run";
    fail = false;
    EXPECT_EQ(EmitAndTake(2), Calls{"B2"});
    EXPECT_EQ(EmitAndTake(3), Calls{"B3"});
    EXPECT_EQ(runs, 2);
}

TEST_F(EventActionTest, ChangesDuringEmissionShowInTheNextOne) {
    L removeB([this](int) {
        calls.push_back("r");
        action.RemoveListener(Of(b));
        action.On(Of(cc));
    });
    action.On(removeB);
    action.On(Of(b));
    EXPECT_EQ(EmitAndTake(1), (Calls{"r", "B1"}));
    action.RemoveListener(removeB);
    EXPECT_EQ(EmitAndTake(2), Calls{"C2"});
}

TEST_F(EventActionTest, OnceListenerRemovingItselfAgainIsHarmless) {
    // The listener removes its own subscription; the wrapper's own removal
    // then finds nothing and must not take the plain subscription.
    L self;
    self = L::Bind<&Recorder::Hit>(&a);
    action.On(self);
    action.Once(L([&](int) { action.RemoveListener(self); }));
    EXPECT_EQ(EmitAndTake(1), Calls{"A1"});
    EXPECT_EQ(action.Listeners()->size(), 0u);
}

TEST_F(EventActionTest, RemoveAllListenersByObjKeepsTheOthersInOrder) {
    g_freeCalls.clear();
    Recorder a2{&calls, "a"};  // a second recorder sharing nothing with a
    action.On(Of(a));
    action.On(Of(b));
    action.Once(Of(a));
    action.On(L::Of<&FreeHit>());
    action.Once(Of(b));
    action.Once(Of(b) + Of(a));  // a once-listener with an entry bound to a
    action.On(Of(a2));
    action.On(Of(a) + Of(cc));  // combined plain: only the entry bound to a goes

    action.RemoveAllListenersByObj(&a);
    EXPECT_EQ(EmitAndTake(1), (Calls{"B1", "B1", "a1", "C1"}));
    EXPECT_EQ(g_freeCalls, Calls{"F1"});

    action.RemoveAllListenersByObj(nullptr);  // free functions
    g_freeCalls.clear();
    EXPECT_EQ(EmitAndTake(2), (Calls{"B2", "a2", "C2"}));
    EXPECT_TRUE(g_freeCalls.empty());
}

TEST_F(EventActionTest, RemoveAllListenersEmptiesPlainAndOnce) {
    action.On(Of(a));
    action.Once(Of(b));
    action.On(Of(a));
    action.RemoveAllListeners();
    EXPECT_EQ(EmitAndTake(1), Calls{});
    EXPECT_TRUE(action.Listeners()->empty());
}

// ---- the untyped face ----

TEST(EventActionUntypedTest, ListenerOfAnotherShapeIsRefusedAndChangesNothing) {
    EventAction<int> action;
    IEventAction& untyped = action;
    int hits = 0;
    untyped.On(EventAction<int>::Box([&](int) { ++hits; }));
    const auto wrong = EventAction<std::string>::Box([](const std::string&) {});
    EXPECT_THROW(untyped.On(wrong), InvalidCastException);
    EXPECT_THROW(untyped.Once(wrong), InvalidCastException);
    EXPECT_THROW(untyped.RemoveListener(wrong), InvalidCastException);
    EXPECT_THROW(untyped.On(EventValue(5)), InvalidCastException);
    untyped.On(EventValue{});  // nil is the empty listener
    EXPECT_EQ(action.Listeners()->size(), 1u);
    untyped.Emit(std::vector<EventValue>{7});
    EXPECT_EQ(hits, 1);
}

struct CastCase {
    const char* name;
    EventValue (*arg)();
    bool fails;
};
void PrintTo(const CastCase& c, std::ostream* os) { *os << c.name; }


class IntArgumentTest : public ::testing::TestWithParam<CastCase> {};

TEST_P(IntArgumentTest, ConvertsOrFailsBeforeAnyListener) {
    EventAction<int> action;
    std::vector<int> got;
    action.On([&](int v) { got.push_back(v); });
    const EventValue arg = GetParam().arg();
    std::vector<EventValue> args{arg};
    if (GetParam().fails) {
        EXPECT_THROW(action.Emit(std::span<const EventValue>(args)), InvalidCastException);
        EXPECT_TRUE(got.empty());
    } else {
        action.Emit(std::span<const EventValue>(args));
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(EventValue(got[0]), arg.IsNil() ? EventValue(0) : arg);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, IntArgumentTest,
                         ::testing::Values(CastCase{"Integer", [] { return EventValue(5); }, false},
                                           CastCase{"NilIsZero", [] { return EventValue{}; }, false},
                                           CastCase{"Minimum", [] { return EventValue(-2147483648LL); }, false},
                                           CastCase{"TooLarge", [] { return EventValue(2147483648LL); }, true},
                                           CastCase{"Number", [] { return EventValue(5.0); }, true},
                                           CastCase{"String", [] { return EventValue("5"); }, true},
                                           CastCase{"Bool", [] { return EventValue(true); }, true},
                                           CastCase{"Object", [] { return EventValue::Box(5); }, true}),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST(EventActionEmitTest, BadArgumentFailsEvenWithoutListeners) {
    EventAction<int> empty;
    const std::vector<EventValue> bad{"x"};
    EXPECT_THROW(empty.Emit(std::span<const EventValue>(bad)), InvalidCastException);
}

TEST(EventActionEmitTest, ALaterBadArgumentStopsTheWholeEmission) {
    EventAction<int, std::string> action;
    int hits = 0;
    action.On([&](int, const std::string&) { ++hits; });
    const std::vector<EventValue> args{1, 2};
    EXPECT_THROW(action.Emit(std::span<const EventValue>(args)), InvalidCastException);
    EXPECT_EQ(hits, 0);
}

TEST(EventActionEmitTest, MissingArgumentsTakeDefaultsAndExtrasAreIgnored) {
    using Params = std::shared_ptr<const std::vector<int>>;
    EventAction<int, std::string, double, Params> action;
    std::vector<std::tuple<int, std::string, double, Params>> got;
    action.On([&](int i, const std::string& s, double d, const Params& p) { got.emplace_back(i, s, d, p); });
    auto object = std::make_shared<const std::vector<int>>(3, 1);

    action.Emit(std::vector<EventValue>{});
    action.Emit(std::vector<EventValue>{4, "s"});
    action.Emit(std::vector<EventValue>{4, EventValue{}, 2, object, "extra", 9});
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], std::make_tuple(0, std::string(), 0.0, Params()));
    EXPECT_EQ(got[1], std::make_tuple(4, std::string("s"), 0.0, Params()));
    EXPECT_EQ(got[2], std::make_tuple(4, std::string(), 2.0, object));
}

TEST(EventActionEmitTest, ObjectArgumentOfAnotherTypeFails) {
    EventAction<std::shared_ptr<std::string>> action;
    const std::vector<EventValue> wrong{std::make_shared<int>(1)};
    EXPECT_THROW(action.Emit(std::span<const EventValue>(wrong)), InvalidCastException);
    std::shared_ptr<std::string> got;
    auto text = std::make_shared<std::string>("t");
    action.On([&](const std::shared_ptr<std::string>& s) { got = s; });
    action.Emit(std::vector<EventValue>{text});
    EXPECT_EQ(got, text);  // the same object, not a copy
}

TEST(EventActionEmitTest, ParameterlessShapeIgnoresArguments) {
    EventAction<> action;
    int hits = 0;
    action.On([&] { ++hits; });
    action.Emit(std::vector<EventValue>{"anything", 1});
    action.Emit(std::span<const EventValue>{});
    EXPECT_EQ(hits, 2);
}

struct ErrorCase {
    const char* name;
    std::function<void()> raise;
    std::string message;
    std::string inner;
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }


class EmitErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(EmitErrorTest, WrapsTheListenerFailureAndKeepsItAsCause) {
    EventAction<int> action;
    bool laterRan = false;
    action.On([&](int) { GetParam().raise(); });
    action.On([&](int) { laterRan = true; });
    try {
        action.Emit(1);
        FAIL() << "Emit did not raise";
    } catch (const EmitEventException& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().message);
        ASSERT_TRUE(error.cause());
        try {
            std::rethrow_exception(error.cause());
        } catch (const std::runtime_error& inner) {
            EXPECT_EQ(std::string(inner.what()), GetParam().inner);
        }
    }
    EXPECT_FALSE(laterRan);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EmitErrorTest,
    ::testing::Values(ErrorCase{"Plain", [] { throw std::runtime_error("boom"); }, "Error emit event boom ", "boom"},
                      ErrorCase{"WithTrace", [] { throw engine::TracedError("bad", "at f\nat g"); },
                                "Error emit event bad at f\nat g", "bad"}),
    [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
}  // namespace ardel
