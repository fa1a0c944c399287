// A script reset ends with the new environment and the new scene whatever
// the old scripts left behind: garbage with listeners, callbacks held by
// services, and even references native code wrongly kept (reported by name).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "content/zip_utility.h"
#include "events/event_action.h"
#include "events/event_center.h"
#include "tests/script/reset_fixture.h"

namespace ardel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using resettest::Probe;
namespace fs = std::filesystem;

class ResetTest : public resettest::ResetFixture {
public:
    ~ResetTest() override { EventCenter::GetInstance()->Clear(); }
};

TEST_F(ResetTest, EventActionsAndTheEmitterLetGoOfTheOldListeners) {
    Run(R"(
        -- made with a listener and dropped: garbage nobody collected yet
        do
            local a = CS.EventAction0()
            a:On(function() CS.Test.Probe.Hit("dropped") end)
        end
        -- a listener that keeps its own action alive through the registry
        do
            local b = CS.EventAction1()
            local self = b
            b:On(function(v) CS.Test.Probe.Hit("cycle " .. tostring(self)) end)
        end
        -- an action native code keeps, with a plain and a once listener bound to a table
        kept = CS.EventAction0()
        local owner = {}
        kept:On(function(t) CS.Test.Probe.Hit("kept") end, owner)
        kept:Once(function() CS.Test.Probe.Hit("kept once") end)
        -- the process-wide emitter
        CS.EventCenter.GetInstance():On("reset.test", "int", function(n) CS.Test.Probe.Hit("center " .. n) end)
        CS.EventCenter.GetInstance():Once("reset.test", "int", function(n) CS.Test.Probe.Hit("center once") end)
    )");
    auto kept = Env().GetGlobal<std::shared_ptr<EventAction<>>>("kept");
    ASSERT_TRUE(kept);
    Run("kept = nil");
    // The listeners work before the reset.
    Run("CS.EventCenter.GetInstance():Emit('reset.test', 1)");
    EXPECT_THAT(Probe::Take(), ElementsAre("center 1", "center once"));
    Run(R"(CS.EventCenter.GetInstance():Once("reset.test", "int", function(n) CS.Test.Probe.Hit("center once") end))");

    Reset();
    ExpectNewEnvironmentAndScene();
    EXPECT_THAT(LogLinesWith("CSLuaBridge.Dispose"), IsEmpty());

    // Emitting into what the old scripts left is safe and calls none of them.
    kept->Emit();
    EventCenter::GetInstance()->Emit("reset.test", std::vector<EventValue>{EventValue(std::int64_t{2})});
    EXPECT_THAT(Probe::Take(), IsEmpty());
    // The new environment's listeners on the same emitter are called.
    Run(R"(CS.EventCenter.GetInstance():On("reset.test", "int", function(n) CS.Test.Probe.Hit("new " .. n) end))");
    EventCenter::GetInstance()->Emit("reset.test", std::vector<EventValue>{EventValue(std::int64_t{3})});
    EXPECT_THAT(Probe::Take(), ElementsAre("new 3"));
}

TEST_F(ResetTest, ZipCallbacksKeptPastTheResetAreNeverCalled) {
    auto src = dir / "zip-src";
    fs::create_directories(src);
    std::ofstream(src / "a.txt") << "alpha";
    std::vector<std::string> paths{(src / "a.txt").string()};
    const std::string archive = (dir / "a.zip").string();
    ASSERT_TRUE(ZipUtility::Zip(&paths, archive, "", nullptr));

    Env().Globals().Set("archive", archive);
    Env().Globals().Set("outDir", (dir / "before").string());
    Run(R"(
        unzipCb = CS.ZipUtility.UnzipLuaCallback()
        unzipCb.OnPreUnzipCB = function(e) CS.Test.Probe.Hit("pre " .. e.name); return false end
        unzipCb.OnPostUnzipCB = function(e) CS.Test.Probe.Hit("post " .. e.name) end
        unzipCb.OnFinishedCB = function(ok) CS.Test.Probe.Hit("unzip finished") end
        zipCb = CS.ZipUtility.ZipLuaCallback()
        zipCb.OnPreZipCB = function(e) CS.Test.Probe.Hit("pre zip"); return false end
        zipCb.OnFinishedCB = function(ok) CS.Test.Probe.Hit("zip finished") end
        CS.ZipUtility.UnzipFileByLua(archive, outDir, "", unzipCb)
    )");
    // Before the reset the script answers: the entry is skipped.
    EXPECT_THAT(Probe::Take(), ElementsAre("pre a.txt", "unzip finished"));
    EXPECT_FALSE(fs::exists(dir / "before/a.txt"));
    // Native code still holds both callback objects when the reset comes.
    auto unzipCb = Env().GetGlobal<std::shared_ptr<ZipUtility::UnzipLuaCallback>>("unzipCb");
    auto zipCb = Env().GetGlobal<std::shared_ptr<ZipUtility::ZipLuaCallback>>("zipCb");
    ASSERT_TRUE(unzipCb && zipCb);

    Reset();
    ExpectNewEnvironmentAndScene();
    EXPECT_THAT(LogLinesWith("CSLuaBridge.Dispose"), IsEmpty());

    // The old functions are not called; their questions are answered as for
    // absent callbacks, so the entries are taken.
    EXPECT_TRUE(ZipUtility::UnzipFile(archive, (dir / "after").string(), "", unzipCb.get()));
    EXPECT_TRUE(fs::exists(dir / "after/a.txt"));
    const std::string again = (dir / "again.zip").string();
    EXPECT_TRUE(ZipUtility::Zip(&paths, again, "", zipCb.get()));
    EXPECT_TRUE(ZipUtility::UnzipFile(again, (dir / "again").string(), "", nullptr));
    EXPECT_TRUE(fs::exists(dir / "again/a.txt"));
    EXPECT_THAT(Probe::Take(), IsEmpty());
}

TEST_F(ResetTest, ReferencesNativeCodeKeptAreReportedByHolderAndTheResetStillCompletes) {
    Run(R"(
        keep = setmetatable({}, { __name = "t.Kept" })
        function orphan() return 1 end
    )");
    lua::LuaTable leaked = Env().GetGlobal<lua::LuaTable>("keep");
    leaked.SetHolder("ResetTest.leaked");
    lua::LuaFunction unnamed = Env().GetGlobal<lua::LuaFunction>("orphan");

    Reset();
    ExpectNewEnvironmentAndScene();
    auto report = LogLinesWith("CSLuaBridge.Dispose");
    ASSERT_EQ(report.size(), 1u) << ::testing::PrintToString(log());
    EXPECT_THAT(report[0], HasSubstr("native code still holds 2 references"));
    EXPECT_THAT(report[0], HasSubstr("ResetTest.leaked: a table of class t.Kept"));
    EXPECT_THAT(report[0], HasSubstr("unnamed: a function (test:3)"));
    // The leaked references turned inert with their environment.
    EXPECT_FALSE(leaked.valid());
    EXPECT_FALSE(unnamed.valid());
    EXPECT_THROW(unnamed.Call<int>(), std::logic_error);
}

TEST_F(ResetTest, FailingNewBootstrapStillLoadsTheScene) {
    Script("engine.LuaCSBridge", "error('bootstrap broke')");
    Reset();
    EXPECT_NE(eng->Find("Fresh"), nullptr);
    EXPECT_THAT(LogLinesWith("bootstrap broke"), Not(IsEmpty()));
    EXPECT_FALSE(CSLuaBridge::NewLuaComponent().valid());
    // The fixture's own teardown needs a working bootstrap again.
    Script("engine.LuaCSBridge", resettest::kBootstrap);
}

}  // namespace
}  // namespace ardel
