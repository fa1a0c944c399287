// IEventEmitter's named events: one listener shape per name (fixed by the
// first subscription until Clear), bad arguments and failing listeners, once
// and removal by name or owner; then EventCenter's single instance,
// EventParams and the ReadOnlyDictionary view.
#include <gtest/gtest.h>

#include "engine/scene/engine.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "events/event_center.h"
#include "events/event_emitter.h"
#include "events/read_only_dictionary.h"

namespace ardel {
namespace {

using Calls = std::vector<std::string>;

struct Owner {
    Calls* calls;
    std::string name;
    void Hit(int v) { calls->push_back(name + std::to_string(v)); }
    void Ping() { calls->push_back(name); }
};

// One case per listener shape: subscribe a listener that records what it
// got, emit one argument, compare the record.
struct ShapeCase {
    const char* name;
    std::function<void(IEventEmitter&, std::string&)> subscribe;
    EventValue arg;
    std::string expected;
};
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }


class EmitterShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(EmitterShapeTest, CallsTheListenerOfEachShape) {
    IEventEmitter emitter;
    std::string got;
    GetParam().subscribe(emitter, got);
    emitter.Emit("e", std::vector<EventValue>{GetParam().arg});
    EXPECT_EQ(got, GetParam().expected);
    // Every shape refuses a listener of another shape for the same name.
    EXPECT_THROW(emitter.On("e", IEventEmitter::StringListener([](const std::string&) {})), InvalidCastException);
}


INSTANTIATE_TEST_SUITE_P(
    Shapes, EmitterShapeTest,
    ::testing::Values(
        ShapeCase{"Params",
                  [](IEventEmitter& e, std::string& got) {
                      e.On("e", [&got](const std::shared_ptr<EventParams>& p) { got = *p->Get("k").AsString(); });
                  },
                  [] {
                      auto p = std::make_shared<EventParams>();
                      p->Set("k", "v");
                      return EventValue(p);
                  }(),
                  "v"},
        ShapeCase{"None", [](IEventEmitter& e, std::string& got) { e.On("e", [&got] { got = "called"; }); },
                  EventValue(1), "called"},
        ShapeCase{"Int", [](IEventEmitter& e, std::string& got) { e.On("e", [&got](int v) { got = std::to_string(v); }); },
                  EventValue(5), "5"},
        ShapeCase{"SceneObject",
                  [](IEventEmitter& e, std::string& got) {
                      e.On("e", [&got](const SceneObject& o) { got = o ? o->name() : "none"; });
                  },
                  EventValue::Box(SceneObject()), "none"},
        ShapeCase{"Json",
                  [](IEventEmitter& e, std::string& got) {
                      e.On("e", [&got](const nlohmann::json& j) { got = j.at("n").dump(); });
                  },
                  EventValue::Box(nlohmann::json::parse(R"({"n": [1, 2]})")), "[1,2]"}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(EmitterSceneObjectShapeTest, PassesTheObjectHandle) {
    engine::Engine eng(std::make_unique<engine::FixedClock>(0.02));
    auto* hero = eng.CreateObject("hero");
    IEventEmitter emitter;
    std::string got;
    emitter.On("e", [&got](const SceneObject& o) { got = o ? o->name() : "none"; });
    EventValue arg = EventValue::Box(SceneObject(hero));
    emitter.Emit("e", std::span<const EventValue>(&arg, 1));
    EXPECT_EQ(got, "hero");
    eng.DestroyImmediate(hero);
    emitter.Emit("e", std::span<const EventValue>(&arg, 1));
    EXPECT_EQ(got, "none");
}

TEST(EmitterStringShapeTest, CallsTheListenerWithTheText) {
    IEventEmitter emitter;
    std::string got = "unset";
    emitter.On("e", [&](const std::string& s) { got = s; });
    emitter.Emit("e", std::vector<EventValue>{"hi"});
    EXPECT_EQ(got, "hi");
    emitter.Emit("e", std::vector<EventValue>{});
    EXPECT_EQ(got, "");
    EXPECT_THROW(emitter.On("e", [](int) {}), InvalidCastException);
}

class EmitterTest : public ::testing::Test {
protected:
    Calls calls;
    Owner x{&calls, "x"}, y{&calls, "y"};
    IEventEmitter emitter;
};

TEST_F(EmitterTest, UnknownNamesDoNothingAndAreNotRegistered) {
    emitter.Emit("never", std::vector<EventValue>{"not an int", 1.5});
    emitter.RemoveListener("never", IEventEmitter::IntListener::Bind<&Owner::Hit>(&x));
    emitter.RemoveAllListeners("never");
    EXPECT_EQ(emitter.Find("never"), nullptr);
    // Still free to take any shape.
    emitter.On("never", [](const std::string&) {});
    EXPECT_NE(emitter.Find("never"), nullptr);
}

TEST_F(EmitterTest, ShapeIsFixedByTheFirstSubscriptionUntilClear) {
    emitter.On("e", IEventEmitter::VoidListener::Bind<&Owner::Ping>(&x));
    EXPECT_THROW(emitter.On("e", IEventEmitter::IntListener::Bind<&Owner::Hit>(&x)), InvalidCastException);
    EXPECT_THROW(emitter.Once("e", [](int) {}), InvalidCastException);
    emitter.Emit("e", std::vector<EventValue>{});
    EXPECT_EQ(calls, Calls{"x"});

    emitter.RemoveAllListeners("e");
    EXPECT_THROW(emitter.On("e", [](int) {}), InvalidCastException);
    calls.clear();
    emitter.Emit("e", std::vector<EventValue>{});
    EXPECT_TRUE(calls.empty());

    emitter.Clear();
    emitter.On("e", IEventEmitter::IntListener::Bind<&Owner::Hit>(&x));
    emitter.Emit("e", std::vector<EventValue>{5});
    emitter.Emit("e", std::vector<EventValue>{});
    EXPECT_EQ(calls, (Calls{"x5", "x0"}));
}

TEST_F(EmitterTest, BadArgumentsFailBeforeListeners) {
    emitter.On("e", IEventEmitter::IntListener::Bind<&Owner::Hit>(&x));
    EXPECT_THROW(emitter.Emit("e", std::vector<EventValue>{"5"}), InvalidCastException);
    EXPECT_TRUE(calls.empty());
}

TEST_F(EmitterTest, ListenerFailureReachesTheCallerWrapped) {
    emitter.On("e", [](int) { throw std::runtime_error("bad"); });
    try {
        emitter.Emit("e", std::vector<EventValue>{1});
        FAIL() << "Emit did not raise";
    } catch (const EmitEventException& error) {
        EXPECT_EQ(std::string(error.what()), "Error emit event bad ");
    }
}

TEST_F(EmitterTest, OnceAndRemoveByName) {
    using L = IEventEmitter::IntListener;
    emitter.Once("e", L::Bind<&Owner::Hit>(&x));
    emitter.On("e", L::Bind<&Owner::Hit>(&y));
    emitter.On("e", L::Bind<&Owner::Hit>(&y));
    emitter.RemoveListener("e", L::Bind<&Owner::Hit>(&y));
    emitter.Emit("e", std::vector<EventValue>{1});
    emitter.Emit("e", std::vector<EventValue>{2});
    EXPECT_EQ(calls, (Calls{"x1", "y1", "y2"}));
}

TEST_F(EmitterTest, RemoveAllListenersByObjReachesEveryName) {
    using I = IEventEmitter::IntListener;
    using V = IEventEmitter::VoidListener;
    emitter.On("a", I::Bind<&Owner::Hit>(&x));
    emitter.Once("a", I::Bind<&Owner::Hit>(&x));
    emitter.On("a", I::Bind<&Owner::Hit>(&y));
    emitter.Once("b", V::Bind<&Owner::Ping>(&x));
    emitter.On("b", V::Bind<&Owner::Ping>(&y));
    emitter.RemoveAllListenersByObj(&x);
    emitter.Emit("a", std::vector<EventValue>{1});
    emitter.Emit("b", std::vector<EventValue>{});
    EXPECT_EQ(calls, (Calls{"y1", "y"}));
}

TEST_F(EmitterTest, ListenerMayClearTheEmitterDuringEmission) {
    // The event action and its once-context must survive their own callback.
    emitter.On("e", [&](int) { emitter.Clear(); });
    emitter.Once("e", IEventEmitter::IntListener::Bind<&Owner::Hit>(&x));
    emitter.Emit("e", std::vector<EventValue>{3});
    EXPECT_EQ(calls, Calls{"x3"});
    EXPECT_EQ(emitter.Find("e"), nullptr);
}

TEST(EventCenterTest, OneInstanceUntilForgotten) {
    auto first = EventCenter::GetInstance();
    EXPECT_EQ(first, EventCenter::GetInstance());
    int hits = 0;
    first->On("e", [&] { ++hits; });
    SingletonBase<EventCenter>::Destroy();
    auto second = EventCenter::GetInstance();
    EXPECT_NE(first, second);
    second->Emit("e", std::vector<EventValue>{});
    EXPECT_EQ(hits, 0) << "listeners of the old instance are not carried over";
    SingletonBase<EventCenter>::Destroy();
}

TEST(EventParamsTest, ReadsNilForMissingAndKeepsTheLastValue) {
    EventParams params;
    EXPECT_TRUE(params["missing"].IsNil());
    params.Set("k", 1);
    params.Set("k", "two");
    EXPECT_EQ(params["k"], EventValue("two"));
    params.Set(3, true);
    EXPECT_EQ(params[3], EventValue(true));
    EXPECT_TRUE(params[3.0].IsNil()) << "an integer key and a number key are different keys";
}

TEST(EventParamsTest, WrapsTheGivenDictionaryWithoutCopying) {
    auto dict = std::make_shared<EventParams::Dictionary>();
    EventParams params(dict);
    (*dict)["later"] = 7;
    EXPECT_EQ(params["later"], EventValue(7));
    params.Set("back", 1);
    EXPECT_EQ(dict->count("back"), 1u);
}

TEST(ReadOnlyDictionaryTest, ReadsForwardAndSeeLaterChanges) {
    auto dict = std::make_shared<std::unordered_map<std::string, int>>();
    (*dict)["a"] = 1;
    ReadOnlyDictionary<std::string, int> view(dict);
    (*dict)["b"] = 2;
    EXPECT_TRUE(view.ContainsKey("b"));
    EXPECT_EQ(view.Count(), 2u);
    EXPECT_EQ(view["b"], 2);
    EXPECT_THROW(view["zz"], KeyNotFoundException);
    int value = -1;
    EXPECT_TRUE(view.TryGetValue("a", value));
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(view.TryGetValue("zz", value));
    EXPECT_TRUE(view.Contains({"a", 1}));
    EXPECT_FALSE(view.Contains({"a", 2}));
    EXPECT_TRUE(view.IsReadOnly());
    std::vector<std::pair<std::string, int>> out(3);
    view.CopyTo(out, 1);
    std::sort(out.begin() + 1, out.end());
    EXPECT_EQ(out[1], std::make_pair(std::string("a"), 1));
    EXPECT_EQ(out[2], std::make_pair(std::string("b"), 2));
    EXPECT_THROW(view.CopyTo(out, 2), std::out_of_range);
    auto keys = view.Keys();
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b"}));
    int sum = 0;
    for (const auto& [k, v] : view) {
        sum += v;
    }
    EXPECT_EQ(sum, 3);
}

TEST(ReadOnlyDictionaryTest, EveryWriteIsRefusedAndChangesNothing) {
    auto dict = std::make_shared<std::unordered_map<std::string, int>>();
    (*dict)["a"] = 1;
    ReadOnlyDictionary<std::string, int> view(dict);
    const std::vector<std::function<void()>> writes{
        [&] { view.Add("b", 2); },         [&] { view.Add(std::make_pair(std::string("b"), 2)); },
        [&] { view.Remove("a"); },         [&] { view.Remove(std::make_pair(std::string("a"), 1)); },
        [&] { view.Set("a", 5); },         [&] { view.Clear(); }};
    for (const auto& write : writes) {
        try {
            write();
            ADD_FAILURE() << "write was not refused";
        } catch (const NotSupportedException& error) {
            EXPECT_STREQ(error.what(), "This dictionary is read-only");
        }
    }
    EXPECT_EQ(*dict, (std::unordered_map<std::string, int>{{"a", 1}}));
}

}  // namespace
}  // namespace ardel
