// AndroidPlatform as scripts use it, against the Java stand-ins of the SDK,
// the activity and the embedding app's channel, and messages from Java to
// a PlatformResponse.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/ardel_process.h"
#include "bridge/lua_env.h"
#include "engine/base/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "platform/native/platform_response.h"
#include "support/temp_dir.h"
#include "tests/java/java_fixture.h"
#include "tests/platform/receiver_content.h"

namespace ardel::javatest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class AndroidPlatformTest : public JavaTest {
public:
    AndroidPlatformTest() {
        Exec("p = CS.AndroidPlatform()");
        // The installed activity is static state on the Java side and can outlive a test.
        // Uninstalling it gives each test the same start, and the Take after it discards anything
        // noted so far.
        Exec("p:CallVoidApi('ardel.test.StandInActivity', 'uninstall')");
        Take();
    }
    // The chunk's result is read as a string, which is why the scripts wrap booleans and nil
    // checks in tostring.
    std::string Run(const std::string& code) { return env.Run<std::string>(code, "test"); }
    void Exec(const std::string& code) { env.Run(code, "test"); }
    // The Lua error of code, or "" when it ran.
    std::string ErrorOf(const std::string& code) {
        // A script that runs without error gives "", which contains none of the expected texts, so
        // a missing error fails the check instead of passing unnoticed.
        try {
            Exec(code);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }

    // Declared before env, so it exists before the first script runs in the constructor and is
    // destroyed only after the Lua state is gone.
    engine::Engine engine{std::make_unique<engine::FixedClock>(0.02)};
    lua::LuaEnv env;
};

TEST_F(AndroidPlatformTest, ShareURLToWXPassesUrlTitleDescriptionIcon) {
    Exec("p:ShareURLToWX('T', 'D', 'U', 'I')");
    EXPECT_EQ(Take(), "shareURLToWX(U|T|D|I)");
}

TEST_F(AndroidPlatformTest, WXInstalledOnlyForTheExactTextTrue) {
    const struct {
        const char* answer;  // nullptr: Java null
        bool installed;
    } cases[] = {{"true", true}, {"True", false}, {"1", false}, {"", false}, {"true ", false}, {nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "null");
        if (c.answer) {
            Exec(std::string("p:CallVoidApi('com.morvantil.qelbri.sdk.WXInterface', 'setInstalled', {'") + c.answer + "'})");
        } else {
            // Null needs a setter of its own, because a nil inside the Lua argument table would
            // just leave the table empty.
            Exec("p:CallVoidApi('com.morvantil.qelbri.sdk.WXInterface', 'setInstalledNull')");
        }
        EXPECT_EQ(Run("return tostring(p:WXInstalled())"), c.installed ? "true" : "false");
        // Java is asked again in each round, so the answer is not cached between calls.
        EXPECT_EQ(Take(), "installedWX()");
    }
}

TEST_F(AndroidPlatformTest, SdkGettersPassTextsOnAndNullAsNil) {
    const char* getters[] = {"GetApkVersion", "GetOAID", "GetMac", "GetSystemModel", "GetWebViewUA", "GetIpAddress"};
    for (const char* g : getters) {
        SCOPED_TRACE(g);
        const std::string java = "get" + std::string(g).substr(3);  // GetOAID: getOAID
        EXPECT_EQ(Run(std::string("return p:") + g + "()"), java + "-answer");
        EXPECT_EQ(Take(), java + "()");
        Exec("p:CallVoidApi('com.morvantil.qelbri.sdk.Native', 'setAnswer', {'" + java + "', ' as \\u{e9}t\\u{e9} '})");
        EXPECT_EQ(Run(std::string("return p:") + g + "()"), " as \xC3\xA9t\xC3\xA9 ") << "unchanged";
        // A Java null has to reach the script as nil, not as an empty text or the word "null".
        Exec("p:CallVoidApi('com.morvantil.qelbri.sdk.Native', 'setNull', {'" + java + "'})");
        EXPECT_EQ(Run(std::string("return tostring(p:") + g + "() == nil)"), "true");
        // Discards the notes of the last two getter calls. Otherwise the next getter's check would
        // find them in front of its own.
        Take();
    }
}

TEST_F(AndroidPlatformTest, JavaExceptionIsAScriptErrorWithTheJavaMessage) {
    EXPECT_THAT(ErrorOf("p:CallStringApi('com.morvantil.qelbri.sdk.Native', 'broken', {})"),
                HasSubstr("java.lang.UnsupportedOperationException: the SDK is not ready"));
    // The method is taken without a colon, so p is passed to pcall as the object itself. The whole
    // message is compared here, which shows that the script gets it with no source position in
    // front.
    EXPECT_EQ(Run(R"(
        local ok, err = pcall(p.CallVoidApi, p, 'no.such.Sdk', 'f', {})
        return tostring(ok) .. ' ' .. err)"),
              "false no Java class named 'no.such.Sdk'");
    // The message lists the arguments by their Lua types, since no Java signature was found to
    // name: 1 and true appear as (number, boolean).
    EXPECT_THAT(ErrorOf("p:CallVoidApi('com.morvantil.qelbri.sdk.Native', 'nope', {1, true})"),
                HasSubstr("no Java static method com.morvantil.qelbri.sdk.Native.nope taking (number, boolean)"));
    EXPECT_THAT(ErrorOf("p:CallVoidApi('com.morvantil.qelbri.sdk.Native', 'setAnswer', {{}})"),
                HasSubstr("string, number, boolean or CS.JavaObject"));
}

TEST_F(AndroidPlatformTest, HandlesOfClassesFieldsAndTheCurrentActivity) {
    EXPECT_EQ(Run("return tostring(p:GetCurrentJavaObject() == nil)"), "true");
    EXPECT_THAT(ErrorOf("p:CallSdkApi('login', {'ann', 3, true})"), HasSubstr("no current activity"));
    // With an activity installed, the calls that just gave nil or failed have something to work
    // on. The flag makes it one that can supply a Flutter engine; a later test passes false to see
    // that fail.
    Exec("p:CallVoidApi('ardel.test.StandInActivity', 'install', {true})");
    // Field reads return handles, even for the primitive counter, so ToString is needed to get
    // "42". Reading text from shared shows that a handle taken from one field can be the target of
    // the next read.
    EXPECT_EQ(Run(R"(
        local a = p:GetCurrentJavaObject()
        local c = p:GetJavaClass('ardel.test.Overloads')
        local shared = p:GetJavaStaticObject(c, 'shared')
        return table.concat({a.className, tostring(a.isClass), tostring(c.isClass),
                             p:GetJavaObject(a, 'label'):ToString(), p:GetJavaObject(shared, 'text'):ToString(),
                             p:GetJavaStaticObject(c, 'counter'):ToString()}, '|'))"),
              "ardel.test.StandInActivity|false|true|main activity|shared|42");
    // Calls an instance method of the current activity, so unlike CallVoidApi it takes no class
    // name.
    Exec("p:CallSdkApi('login', {'ann', 3, true})");
    EXPECT_EQ(Take(), "login(ann,3,true)");
    // A handle goes back into Java as an argument.
    EXPECT_EQ(Run("return p:CallStringApi('ardel.test.Overloads', 'pick', {p:GetCurrentJavaObject()})"),
              "Object ardel.test.StandInActivity");
    EXPECT_THAT(ErrorOf("p:GetJavaStaticObject(p:GetCurrentJavaObject(), 'label')"), HasSubstr("needs a class handle"));
}

TEST_F(AndroidPlatformTest, AHandleTheScriptDropsIsReleasedOnceCollected) {
    // The first answer, "false", is taken while held still refers to the object, the second after
    // the variable is cleared and Lua has collected. Assigning nil alone does not release the Java
    // object; that happens when Lua collects the handle.
    EXPECT_EQ(Run(R"(
        local calls = 'ardel.test.Calls'
        p:CallVoidApi(calls, 'makePending')
        held = p:GetJavaStaticObject(p:GetJavaClass(calls), 'pending')
        p:CallVoidApi(calls, 'clearPending')  -- from here on only the script's handle keeps it
        local kept = p:CallStringApi(calls, 'collected')
        held = nil
        collectgarbage()
        collectgarbage()
        return kept .. ' ' .. p:CallStringApi(calls, 'collected'))"),
              "false true");
}

TEST_F(AndroidPlatformTest, FlutterCallStringApiRunsItsFourStepsAndPassesOnlyTheName) {
    Exec("p:CallVoidApi('ardel.test.StandInActivity', 'install', {true})");
    // The argument table is accepted but does not reach the channel: the notes below show
    // invokeMethod with the name alone.
    EXPECT_EQ(Run("return p:FlutterCallStringApi('getToken', {'ignored', 1})"), "orvel_channel:getToken");
    EXPECT_EQ(Take(), "getFlutterEngine()\ngetPlugins()\nMethodChannel(orvel_channel)\ninvokeMethod(getToken)");

    // An activity that is no embedding app: the engine call fails, no channel is made.
    Exec("p:CallVoidApi('ardel.test.StandInActivity', 'install', {false})");
    EXPECT_THAT(ErrorOf("p:FlutterCallStringApi('getToken')"), HasSubstr("not an embedding activity"));
    // Only the first step was noted, so a failure there stops the sequence before any plugin
    // lookup or channel.
    EXPECT_EQ(Take(), "getFlutterEngine()");
}

TEST_F(AndroidPlatformTest, MessagesFromJavaReachPlatformResponseOnTheMainThread) {
    // Java addresses a message by object name and method name, so this name has to match the
    // 'Receiver' in the scripts below.
    auto* receiver = engine.CreateObject("Receiver");
    auto* response = receiver->AddComponent<PlatformResponse>();
    std::vector<std::optional<std::string>> got;
    std::vector<std::thread::id> threads;
    response->OnReceiveMessage([&](std::optional<std::string> m) {
        got.push_back(std::move(m));
        threads.push_back(std::this_thread::get_id());
    });
    Exec("p:CallVoidApi('ardel.test.StandInActivity', 'deliverFromThread', {'Receiver', 'OnMessage', 'from java'})");
    // The message comes from another Java thread and waits in a queue until Tick. The callback
    // therefore runs on the thread that ticks the engine, which the thread ids confirm.
    EXPECT_TRUE(got.empty()) << "delivered by the frame, not inside the Java call";
    engine.Tick();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "from java");
    EXPECT_EQ(threads[0], std::this_thread::get_id());

    // A null text reaches the callback as absent; OnMessage then fails, which the delivery logs.
    std::vector<std::string> errors;
    auto id = engine::Log::AddListener([&](const engine::LogEntry& e) {
        if (e.type != engine::LogType::Log) errors.push_back(e.condition);
    });
    Exec("p:CallVoidApi('ardel.test.StandInActivity', 'deliverNull', {'Receiver', 'OnMessage'})");
    engine.Tick();
    // The listener writes to a local vector through a reference, so it has to be removed before
    // that vector goes away.
    engine::Log::RemoveListener(id);
    // The callback ran for the null message as well, so the failure that was logged comes after it
    // and does not keep it from being called.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], std::nullopt);
    EXPECT_THAT(errors, ::testing::Contains(HasSubstr("the message is absent")));
}

TEST(AndroidPlatformCommandTest, ArdelLuaRunsAScriptAgainstStandInsOnTheClassPath) {
    // Here the built program runs as its own process. The last print fetches the notes of both
    // earlier calls, so the output shows the OAID answer first, then getOAID() and
    // shareURLToWX(u|t|d|i) in call order.
    auto r = ardel_test::RunArdel(std::string("lua --java-classpath ") + ARDEL_JAVA_STANDINS +
                                  " -e \"local p = CS.AndroidPlatform(); print(p:GetOAID()); "
                                  "p:ShareURLToWX('t', 'd', 'u', 'i'); "
                                  "print(p:CallStringApi('ardel.test.Calls', 'take', {}))\"");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("getOAID-answer\ngetOAID()\nshareURLToWX(u|t|d|i)"));
}


TEST(AndroidPlatformCommandTest, ArdelRunTakesTheClassPathFromAppJsonAndDeliversJavaMessages) {
    testsupport::TempDir tmp{"java-run"};
    // A relative entry of app.json is taken from the content folder.
    std::filesystem::create_directory_symlink(ARDEL_JAVA_STANDINS, tmp / "java");
    platformtest::WriteReceiverContent(
        tmp.path(), R"({"firstScene": "Main", "javaClassPath": "java"})",
        "    CS.AndroidPlatform():CallVoidApi('ardel.test.StandInActivity', 'deliverFromThread', "
        "{'Receiver', 'OnMessage', 'hi from java'})");
    const std::string data = " --data " + (tmp / "data").string();
    // The message is handed over by a frame and not inside the Java call, so the run needs enough
    // frames for it to arrive.
    auto r = ardel_test::RunArdel("run " + tmp.string() + " --frames 2" + data);
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("got [hi from java] in frame 1"));

    // --java-classpath wins over app.json.
    r = ardel_test::RunArdel("run " + tmp.string() + " --frames 2 --java-classpath /nonexistent" + data);
    EXPECT_THAT(r.output, HasSubstr("no Java class named 'ardel.test.StandInActivity'"));
    EXPECT_THAT(r.output, Not(HasSubstr("got [")));
}


TEST(AndroidPlatformCommandTest, CtrlCStillEndsARunOnceTheVmIsUp) {
    // The VM would otherwise take SIGINT for itself and end the process its own way.
    // The first Java call comes in a frame, after ardel has set up its own handling of Ctrl-C.
    ardel_test::Terminal term({"lua", "--realtime", "--java-classpath", ARDEL_JAVA_STANDINS, "-e",
                               "local id; id = CS.Gui.AddCallback(function() CS.Gui.RemoveCallback(id) "
                               "print(CS.AndroidPlatform():GetOAID()) end)"});
    // A terminal is used because Ctrl-C is a byte that the terminal turns into SIGINT. The
    // callback removes itself by id, so the Java call is made once.
    ASSERT_TRUE(term.started());
    // Seeing the Java answer proves that the VM is running. A Ctrl-C sent earlier could end the
    // run before the VM exists and would test nothing.
    ASSERT_TRUE(term.ReadUntil("getOAID-answer")) << term.output();
    term.Send("\x03");
    // Exit code 0 means that the program ended in its own orderly way; a process killed by the
    // signal would not report 0.
    EXPECT_EQ(term.Wait(10), 0) << term.output();
}

}  // namespace
}  // namespace ardel::javatest
