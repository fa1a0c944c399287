// PlatformResponse: the callback sees every message first, then a key
// message installs the RSA public key between its first ":" and the next;
// the engine's message delivery by object and method name; the platform
// classes from scripts, and Java calls without a Java VM.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ardel_process.h"
#include "bridge/lua_env.h"
#include "core/common_utils.h"
#include "core/public_key.h"
#include "engine/base/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/messages.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "net/crypto_helpers.h"
#include "platform/native/platform_response.h"
#include "support/temp_dir.h"
#include "tests/platform/receiver_content.h"

namespace ardel {
void RegisterPublicKeyHook();

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

struct KeyPair {
    std::shared_ptr<EVP_PKEY> key;
    std::string publicPem;
};

KeyPair MakeKey() {
    KeyPair out{std::shared_ptr<EVP_PKEY>(EVP_RSA_gen(1024), EVP_PKEY_free), {}};
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(b, out.key.get());
    char* data = nullptr;
    const long n = BIO_get_mem_data(b, &data);
    out.publicPem.assign(data, static_cast<std::size_t>(n));
    BIO_free(b);
    return out;
}

// Whether the key RSAHelper holds is the public half of `pair`: what it
// encrypts, the private half decrypts.
bool Installed(const KeyPair& pair) {
    const std::string cipher = Common::URLBase64Decode(RSAHelper::Encrypt("probe"));
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(pair.key.get(), nullptr),
                                                                     EVP_PKEY_CTX_free);
    if (EVP_PKEY_decrypt_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1) {
        return false;
    }
    unsigned char plain[256];
    std::size_t len = sizeof plain;
    if (EVP_PKEY_decrypt(ctx.get(), plain, &len, reinterpret_cast<const unsigned char*>(cipher.data()),
                         cipher.size()) != 1) {
        return false;
    }
    return std::string(reinterpret_cast<char*>(plain), len) == "probe";
}

class PlatformResponseTest : public ::testing::Test {
public:
    PlatformResponseTest() {
        response = engine.CreateObject("Receiver")->AddComponent<PlatformResponse>();
        response->OnReceiveMessage([this](std::optional<std::string> m) {
            seen.push_back(m ? *m : "<absent>");
            keyWhenCalled.push_back(Installed(first));
        });
        RSAHelper::InitKey(first.publicPem);
    }
    ~PlatformResponseTest() override { RegisterPublicKeyHook(); }

    static const KeyPair first, second;
    engine::Engine engine{std::make_unique<engine::FixedClock>(0.02)};
    PlatformResponse* response = nullptr;
    std::vector<std::string> seen;
    std::vector<bool> keyWhenCalled;  // the first key still held when the callback ran
};
const KeyPair PlatformResponseTest::first = MakeKey();
const KeyPair PlatformResponseTest::second = MakeKey();

TEST_F(PlatformResponseTest, KeyMessageInstallsTheKeyAfterTheCallbackSawIt) {
    for (const std::string& msg : {"WhoAMI:" + second.publicPem, "xWhoAMIx:" + second.publicPem + ":and more"}) {
        SCOPED_TRACE(msg.substr(0, 10));
        RSAHelper::InitKey(first.publicPem);
        seen.clear();
        keyWhenCalled.clear();
        response->OnMessage(msg);
        EXPECT_THAT(seen, ElementsAre(msg)) << "the whole message";
        EXPECT_THAT(keyWhenCalled, ElementsAre(true)) << "before the key changed";
        EXPECT_TRUE(Installed(second));
    }
}

TEST_F(PlatformResponseTest, WhatReachesTheKeyInstallation) {
    std::vector<std::string> installed;
    core::SetPublicKeyInstaller([&](std::string_view key) { installed.emplace_back(key); });
    const struct {
        const char* msg;
        std::vector<std::string> keys;
    } cases[] = {
        {"abcWhoAMI:KEY:rest", {"KEY"}},
        {"WhoAMI:KEY", {"KEY"}},
        {"WhoAMI:", {""}},
        {"WhoAMI::KEY", {""}},
        {"prefix:WhoAMI", {"WhoAMI"}},
        {"WhoAMI and no colon", {}},
        {"whoami:KEY", {}},
        {"plain:text", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.msg);
        installed.clear();
        seen.clear();
        response->OnMessage(std::string(c.msg));
        EXPECT_THAT(seen, ElementsAre(c.msg));
        EXPECT_EQ(installed, c.keys);
    }
}

TEST_F(PlatformResponseTest, RefusedKeyFailsAfterTheCallbackAndKeepsThePreviousKey) {
    try {
        response->OnMessage(std::string("abcWhoAMI:KEY:rest"));
        ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument&) {
    }
    EXPECT_THAT(seen, ElementsAre("abcWhoAMI:KEY:rest"));
    EXPECT_TRUE(Installed(first));
}

TEST_F(PlatformResponseTest, AbsentMessageReachesTheCallbackThenFails) {
    EXPECT_THROW(response->OnMessage(std::nullopt), std::invalid_argument);
    EXPECT_THAT(seen, ElementsAre("<absent>"));
}

TEST_F(PlatformResponseTest, WithoutCallbackOnlyTheKeyIsInstalled) {
    response->OnReceiveMessage(nullptr);
    response->OnMessage("WhoAMI:" + second.publicPem);
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(Installed(second));
}

class MessageDeliveryTest : public PlatformResponseTest {
public:
    MessageDeliveryTest() {
        logId = engine::Log::AddListener([this](const engine::LogEntry& e) {
            if (e.type != engine::LogType::Log) logs.push_back(e.condition);
        });
    }
    ~MessageDeliveryTest() override { engine::Log::RemoveListener(logId); }
    std::vector<std::string> logs;
    std::uint64_t logId = 0;
};

TEST_F(MessageDeliveryTest, PostedMessagesArriveInTheFrameByObjectAndMethodName) {
    engine::PostMessage(engine, "Receiver", "OnMessage", "hello");
    EXPECT_TRUE(seen.empty());
    engine.Tick();
    EXPECT_THAT(seen, ElementsAre("hello"));

    auto* child = engine.CreateObject("Inner", engine.Find("Receiver"));
    child->AddComponent<PlatformResponse>()->OnReceiveMessage([this](std::optional<std::string> m) {
        seen.push_back("inner " + m.value_or(""));
    });
    EXPECT_EQ(engine::DeliverMessage(engine, "Receiver/Inner", "OnMessage", "by path"), 1);
    EXPECT_THAT(seen, ElementsAre("hello", "inner by path"));
    EXPECT_TRUE(logs.empty());
}

TEST_F(MessageDeliveryTest, MessagesThatFindNoReceiverAreWarnings) {
    const struct {
        const char* object;
        const char* method;
        std::string warning;
    } cases[] = {
        {"Nobody", "OnMessage", "message Nobody.OnMessage: no active object named 'Nobody'"},
        {"Receiver", "OnOther", "message Receiver.OnOther: no component of 'Receiver' receives it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object);
        logs.clear();
        EXPECT_EQ(engine::DeliverMessage(engine, c.object, c.method, "x"), 0);
        EXPECT_THAT(logs, ElementsAre(c.warning));
    }
    engine.Find("Receiver")->SetActive(false);
    EXPECT_EQ(engine::DeliverMessage(engine, "Receiver", "OnMessage", "x"), 0) << "inactive objects are not found";
    EXPECT_TRUE(seen.empty());
}

TEST_F(MessageDeliveryTest, AFailingReceiverIsLoggedAndTheOthersStillRun) {
    auto* second = engine.Find("Receiver")->AddComponent<PlatformResponse>();
    second->OnReceiveMessage([this](std::optional<std::string> m) { seen.push_back("second " + m.value_or("")); });
    response->OnReceiveMessage([](std::optional<std::string>) { throw std::runtime_error("callback broke"); });
    EXPECT_EQ(engine::DeliverMessage(engine, "Receiver", "OnMessage", "m"), 2);
    EXPECT_THAT(seen, ElementsAre("second m"));
    EXPECT_THAT(logs, ElementsAre(HasSubstr("callback broke")));
}

class PlatformLuaTest : public ::testing::Test {
public:
    std::string Run(const std::string& code) { return env.Run<std::string>(code, "test"); }
    engine::Engine engine{std::make_unique<engine::FixedClock>(0.02)};
    lua::LuaEnv env;
};

TEST_F(PlatformLuaTest, ScriptsReachTheManagerTheResponseAndThePlatforms) {
    EXPECT_EQ(Run(R"(
        local m = CS.PlatformManager.GetInstance()
        local ios = CS.IosPlatform()
        local a = CS.AndroidPlatform()
        return table.concat({m:GetVersion(), CS.PlatformManager.GetInstance():GetVersion(),
                             tostring(ios ~= nil), tostring(a:HasWebViewPlugin()), tostring(a:CanWXDraw()),
                             tostring(a:CanXLTrack())}, ' '))"),
              "103 103 true true true true");
    EXPECT_EQ(Run(R"(
        local o = CS.SceneObject("Receiver")
        local r = o:AddComponent("PlatformResponse")
        local got = {}
        r:OnReceiveMessage(function(m) got[#got + 1] = tostring(m) end)
        r:OnMessage("one")
        local ok, err = pcall(r.OnMessage, r, nil)
        r:OnReceiveMessage(nil)
        r:OnMessage("two")
        return table.concat(got, ',') .. ' ' .. tostring(ok) .. ' ' .. tostring(err:find('absent') ~= nil))"),
              "one,nil false true");
}

TEST(PlatformWithoutJavaTest, EveryJavaCallFailsNamingWhatIsMissing) {
    // JAVA_HOME names the VM to use, so a JAVA_HOME without one means no Java VM.
    const std::string home = "/nonexistent-ardel-java-" + std::to_string(getpid());
    const char* old = std::getenv("JAVA_HOME");
    const std::string saved = old ? old : "";
    setenv("JAVA_HOME", home.c_str(), 1);
    auto r = ardel_test::RunArdel(
        "lua -e \"local p = CS.AndroidPlatform(); for _, f in ipairs({function() return p:GetOAID() end, "
        "function() return p:GetJavaClass('java.lang.String') end, function() return p:WXInstalled() end}) do "
        "local ok, err = pcall(f); print(ok, err) end; print('always', p:CanXLTrack())\"");
    if (old) {
        setenv("JAVA_HOME", saved.c_str(), 1);
    } else {
        unsetenv("JAVA_HOME");
    }
    EXPECT_EQ(r.code, 0) << r.output;
    const std::string missing = "false\tJava is not available: no libjvm.so in JAVA_HOME (" + home + "/lib/server)";
    const std::string noBridge = "false\tJava is not available: this ardel was built without the Java bridge";
    const std::string& line = r.output.find(noBridge) != std::string::npos ? noBridge : missing;
    std::size_t count = 0;
    for (auto at = r.output.find(line); at != std::string::npos; at = r.output.find(line, at + 1)) ++count;
    EXPECT_EQ(count, 3u) << r.output;
    EXPECT_THAT(r.output, HasSubstr("always\ttrue"));
}

class MessageCommandTest : public ::testing::Test {
public:
    MessageCommandTest() { platformtest::WriteReceiverContent(dir, R"({"name": "message-test", "firstScene": "Main"})"); }
    ardel_test::Result Run(const std::string& options) {
        return ardel_test::RunArdel("run " + dir.string() + " --frames 4 --data " + (dir / "data").string() + " " +
                                    options);
    }
    void Write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
    testsupport::TempDir tmp{"message"};
    std::filesystem::path dir = tmp.path();
};

TEST_F(MessageCommandTest, MessagesFromTheCommandLineArriveInTheirFrame) {
    auto r = Run("--message 'Receiver:OnMessage:a:b@c@3' --message Receiver:OnMessage:@1 "
                 "--message Nobody:OnMessage:x@2 --message Receiver:OnMessage:late@9");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("got [] in frame 1"));
    EXPECT_THAT(r.output, HasSubstr("got [a:b@c] in frame 3")) << "the text keeps its ':' and '@'";
    EXPECT_THAT(r.output, HasSubstr("message Nobody.OnMessage: no active object named 'Nobody'"));
    EXPECT_THAT(r.output, HasSubstr("the run ended after frame 4; message Receiver.OnMessage of frame 9 not delivered"));
}

TEST_F(MessageCommandTest, BadMessageOptionsAreUsageErrors) {
    for (const char* bad : {"Receiver:OnMessage:x", "Receiver@1", ":OnMessage:x@1", "Receiver::x@1",
                            "Receiver:OnMessage:x@0", "Receiver:OnMessage:x@one"}) {
        SCOPED_TRACE(bad);
        auto r = Run(std::string("--message '") + bad + "'");
        EXPECT_EQ(r.code, 2) << r.output;
        EXPECT_THAT(r.output, HasSubstr("--message"));
    }
}

TEST_F(MessageCommandTest, JavaClassPathOfAppJsonMustBeAText) {
    Write("app.json", R"({"firstScene": "Main", "javaClassPath": 5})");
    auto r = Run("");
    EXPECT_EQ(r.code, 2) << r.output;
    EXPECT_THAT(r.output, HasSubstr("\"javaClassPath\" must be a text"));
}

}  // namespace
}  // namespace ardel
