// Services under the Ardel root (Common::AddArdelNode and AddSceneNode) find
// or create one node and one component; singletons are shared until all are
// destroyed; and Kiv::Log's line format, levels and composite formatting.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "engine/scene/component_registry.h"
#include "engine/scene/engine.h"
#include "engine/base/log.h"
#include "core/common.h"
#include "core/kiv_log.h"
#include "core/singleton.h"

namespace ardel {
namespace {

using ::testing::HasSubstr;

struct Service : engine::Component {
    static inline int awakes = 0;
    void Awake() override { ++awakes; }
};

class RootServicesTest : public ::testing::Test {
public:
    RootServicesTest() : engine(std::make_unique<engine::FixedClock>(0.02)) {
        engine::ComponentRegistry::Instance().Register<Service>("Test.Service");
        // The counter is static and would carry over from an earlier test, because gtest builds a
        // new fixture for each test.
        Service::awakes = 0;
        root = engine.CreateObject("Ardel");
        engine::Log::SetSink([](const engine::LogEntry&) {});
    }
    ~RootServicesTest() override { engine::Log::SetSink(nullptr); }
    // The member has the same name as the namespace. A name in front of :: is looked up only among
    // namespaces, types and templates, so engine::Engine still resolves.
    engine::Engine engine;
    engine::SceneObject* root;
};

TEST_F(RootServicesTest, AddArdelNodeFindsOrCreatesOneNodeAndOneComponent) {
    auto* a = Common::AddArdelNode("ResManager", "Test.Service");
    auto* b = Common::AddArdelNode("ResManager", "Test.Service");
    EXPECT_EQ(a, b);
    EXPECT_EQ(Service::awakes, 1) << "the creation step runs inside the call";
    EXPECT_EQ(root->childCount(), 1u);
    EXPECT_EQ(a->sceneObject()->parent(), root);

    // An existing node without the component gets it; no second node.
    engine.CreateObject("Console", root);
    auto* c = Common::AddArdelNode("Console", "Test.Service");
    EXPECT_EQ(c->sceneObject(), root->Find("Console"));
    EXPECT_EQ(root->childCount(), 2u);

    // A destroyed service is created again on the existing node.
    engine::Handle<engine::Component> old(a);
    engine.DestroyImmediate(a);
    EXPECT_FALSE(old);
    auto* again = Common::AddArdelNode("ResManager", "Test.Service");
    // The new component may get the address of the destroyed one, so it is checked against null
    // and its node, not against a.
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(again->sceneObject(), root->Find("ResManager"));
    EXPECT_EQ(root->childCount(), 2u);
}

TEST_F(RootServicesTest, AddArdelNodeErrors) {
    EXPECT_THROW(Common::AddArdelNode("Bad", "Kiv.NoSuchClass"), std::invalid_argument);
    EXPECT_NE(root->Find("Bad"), nullptr) << "the node created before the error stays";
    // With the root inactive the call throws before it makes a node, unlike the unknown class
    // above, which leaves its node behind.
    root->SetActive(false);
    EXPECT_THROW(Common::AddArdelNode("ResManager", "Test.Service"), std::runtime_error);
    EXPECT_EQ(root->Find("ResManager"), nullptr);
}

TEST_F(RootServicesTest, AddSceneNodeUsesAnExistingObjectAnywhere) {
    // The inner CreateObject runs first, so Deep sits one level below Outer and the search has to
    // descend to find it.
    auto* nested = engine.CreateObject("Deep", engine.CreateObject("Outer"));
    auto* c = Common::AddSceneNode("Deep", "Test.Service");
    EXPECT_EQ(c->sceneObject(), nested);
    auto* fresh = Common::AddSceneNode("Fresh", "Test.Service");
    EXPECT_EQ(fresh->sceneObject()->parent(), nullptr);
    EXPECT_FALSE(fresh->sceneObject()->surviveSceneLoad());
}

struct Counter {
    static inline int built = 0;
    Counter() { ++built; }
};
struct Other {};

TEST(SingletonTest, InstancesAreSharedUntilAllAreDestroyed) {
    SingletonManager::DestroyAllSingleton();  // with nothing (or anything) registered: a fresh start
    SingletonManager::DestroyAllSingleton();
    EXPECT_EQ(SingletonManager::count(), 0u);
    auto first = SingletonBase<Counter>::GetInstance();
    EXPECT_EQ(SingletonBase<Counter>::GetInstance(), first);
    SingletonBase<Other>::GetInstance();
    // Two entries after three GetInstance calls: the repeated one for Counter registers nothing
    // new.
    EXPECT_EQ(SingletonManager::count(), 2u);
    SingletonManager::DestroyAllSingleton();
    EXPECT_EQ(SingletonManager::count(), 0u);
    auto second = SingletonBase<Counter>::GetInstance();
    EXPECT_NE(second, first);
    EXPECT_EQ(SingletonManager::count(), 1u);
    SingletonManager::DestroyAllSingleton();
}

TEST(SingletonTest, FailingCallbackLeavesTheListAsItWas) {
    SingletonManager::DestroyAllSingleton();
    SingletonManager::RegSingleton([] {});
    auto fail = std::make_shared<bool>(true);
    // The callback shares ownership of the flag, so clearing it below changes what the registered
    // copy does on the retry.
    SingletonManager::RegSingleton([fail] {
        if (*fail) throw std::runtime_error("no");
    });
    EXPECT_THROW(SingletonManager::DestroyAllSingleton(), std::runtime_error);
    // Both entries stay, including the one that does not throw, and the retry below then empties
    // the list.
    EXPECT_EQ(SingletonManager::count(), 2u);
    *fail = false;
    SingletonManager::DestroyAllSingleton();
    EXPECT_EQ(SingletonManager::count(), 0u);
}

class KivLogTest : public ::testing::Test {
public:
    KivLogTest() {
        engine::Log::SetSink([this](const engine::LogEntry& e) { lines.push_back(e); });
        Kiv::Log::logLevel = 0;
    }
    ~KivLogTest() override {
        // The sink captures this, so it is removed before lines is destroyed.
        engine::Log::SetSink(nullptr);
        Kiv::Log::logLevel = 0;
    }
    std::vector<engine::LogEntry> lines;
};

TEST_F(KivLogTest, LineFormatAndLevels) {
    Kiv::Log::Info("connected", "Net");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0].condition, std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d\[Net\]connected)")))
        << lines[0].condition;
    EXPECT_EQ(lines[0].type, engine::LogType::Log);

    lines.clear();
    // Level 3 drops Debug and Info and lets Waring and Error through, hence two entries.
    Kiv::Log::logLevel = 3;
    Kiv::Log::Debug("d", "M");
    Kiv::Log::Info("i", "M");
    Kiv::Log::Waring("w", "M");
    Kiv::Log::Error("e", "M");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].type, engine::LogType::Warning);
    EXPECT_EQ(lines[1].type, engine::LogType::Error);
}

TEST_F(KivLogTest, CompositeFormatting) {
    struct Case {
        const char* format;
        Kiv::LogArgs args;
        const char* expected;      // message written
        engine::LogType type;
    };
    using A = std::vector<Kiv::LogArg>;
    // A missing index, a stray or unclosed brace and absent arguments each give one Error entry,
    // not an exception. Width 5 pads 42 on the left and -5 on the right; the exact tie 2.25 with
    // F1 gives 2.2.
    const Case cases[] = {
        {"{0}:{1}", A{std::int64_t{7}, std::string("up")}, "[Net]7:up", engine::LogType::Log},
        {"{0}:{1}", A{}, "[Net]{0}:{1}", engine::LogType::Log},  // no values: the format as it is
        {"{{{0}}}", A{true}, "[Net]{True}", engine::LogType::Log},
        {"[{0,5}|{0,-5}]", A{std::int64_t{42}}, "[Net][   42|42   ]", engine::LogType::Log},
        {"{0:D4} {1:X} {2:F1} {3:N0}", A{std::int64_t{7}, std::int64_t{255}, 2.25, std::int64_t{1234567}},
         "[Net]0007 FF 2.2 1,234,567", engine::LogType::Log},
        {"{0}:{1}", A{std::int64_t{1}}, "has no value", engine::LogType::Error},
        {"{0", A{std::int64_t{1}}, "malformed", engine::LogType::Error},
        {"}{0}", A{std::int64_t{1}}, "malformed", engine::LogType::Error},
        {"{0}", std::nullopt, "absent", engine::LogType::Error},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        lines.clear();
        // With format values the module comes first; the plain form above takes the message first.
        Kiv::Log::Info("Net", c.format, c.args);
        ASSERT_EQ(lines.size(), 1u);
        // A time stamp precedes the tag, so the text is looked for inside the line.
        EXPECT_THAT(lines[0].condition, HasSubstr(c.expected));
        EXPECT_THAT(lines[0].condition, HasSubstr("[Net]"));
        EXPECT_EQ(lines[0].type, c.type);
    }
}

}  // namespace
}  // namespace ardel
