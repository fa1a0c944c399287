// The networking classes as scripts call them (no peer needed).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <nlohmann/json.hpp>

#include "bridge/lua_env.h"
#include "engine/base/application.h"
#include "net/crypto_helpers.h"
#include "net/net_manager.h"
#include "net_fixture.h"
#include "support/net_peers.h"

namespace ardel {
namespace {

// Decrypts AES-256-ECB (PKCS#7) as a server holding the session key would.
std::string ServerDecrypt(const std::string& key, const std::string& ct) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::string out(ct.size() + 16, '\0');
    int n1 = 0, n2 = 0;
    EVP_DecryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, reinterpret_cast<const unsigned char*>(key.data()), nullptr);
    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n1,
                      reinterpret_cast<const unsigned char*>(ct.data()), static_cast<int>(ct.size()));
    const bool ok = EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n1, &n2) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) return "<bad padding>";
    out.resize(static_cast<std::size_t>(n1 + n2));
    return out;
}

TEST(NetLuaTest, ScriptsHandTheSessionKeyToAServer) {
    lua::LuaEnv env;
    auto [key, ct, again] = env.Run<std::tuple<std::string, std::string, std::string>>(R"(
        CS.AESHelper.InitCore()
        local key = CS.AESHelper.GetKey()
        local ct = CS.AESHelper.AESEncrypt("login=1")
        CS.AESHelper.InitCore()
        return key, ct, CS.AESHelper.GetKey())", "key");
    ASSERT_EQ(key.size(), 32u);
    EXPECT_EQ(key.find_first_not_of("12345678"), std::string::npos) << key;
    EXPECT_EQ(ServerDecrypt(key, ct), "login=1");
    EXPECT_NE(again, key) << "a new session, a new key";
    EXPECT_EQ(again, AESHelper::GetKey());
}

// HttpUtil's text and Base64 helpers are Common's, bound under a second
// name: each must give Common's answer, and the right one.
TEST(NetLuaTest, HttpUtilTextHelpersAnswerAsCommon) {
    lua::LuaEnv env;
    auto report = env.Run<std::string>(R"(
        local function show(v)
            if type(v) == "userdata" then return v.Host .. ":" .. v.Port .. v.PathAndQuery end
            return tostring(v)
        end
        local cases = {
            { "URLBase64Encode", "\251\255", "-_8" },
            { "URLBase64Decode", "-_8", "\251\255" },
            { "GetBytesUTF8", "h\195\169llo", "h\195\169llo" },
            { "RemoveBOMRetString", "\239\187\191abc", "abc" },
            { "RemoveBOMRetString", nil, "nil" },
            { "RemoveBOMRetByte", "\239\187\191abc", "abc" },
            { "GetPathAndQueryFromURL", "http://h:81/p?q=1", "h:81/p?q=1" },
        }
        local bad = {}
        for _, c in ipairs(cases) do
            local name, arg, want = c[1], c[2], c[3]
            local got, common = show(CS.HttpUtil[name](arg)), show(CS.Common[name](arg))
            if got ~= want or common ~= want then
                bad[#bad + 1] = name .. ": HttpUtil " .. got .. ", Common " .. common .. ", want " .. want
            end
        end
        return table.concat(bad, "; "))", "httputil");
    EXPECT_EQ(report, "");
}

class NetLuaResources : public nettest::NetFixture {
public:
    NetLuaResources() : old(engine::Application::contentPath()) {
        engine::Application::SetContentPath(dir);
    }
    ~NetLuaResources() override {
        engine::Application::SetContentPath(old);
    }
    // A UI object whose label carries the text, as key resources are.
    void Put(const std::string& path, const std::string& text) {
        nlohmann::json t = {{"name", "key"},
                            {"children", {{{"name", "label"}, {"components", {{{"type", "Text"}, {"fields", {{"text", text}}}}}}}}}};
        testpeers::WriteFile(dir / "Resources" / (path + ".template.json"), t.dump());
    }
    testpeers::TempDir tmp{"net-lua"};
    std::filesystem::path dir = tmp.path();
    std::filesystem::path old;
};

std::string PublicPem(unsigned bits) {
    EVP_PKEY* pkey = EVP_RSA_gen(bits);
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, pkey);
    char* pem = nullptr;
    long n = BIO_get_mem_data(bio, &pem);
    std::string out(pem, static_cast<std::size_t>(n));
    BIO_free(bio);
    EVP_PKEY_free(pkey);
    return out;
}

TEST_F(NetLuaResources, AnAbsentKeyPathReadsTheDefaultResource) {
    Put("Config/hmacKey", "Jefe");
    Put("Config/rsaKey", PublicPem(2048));
    Put("Other/hmac", "other");
    lua::LuaEnv env;
    env.Globals().Set("small", PublicPem(1024));
    // The key size shows which RSA key is installed: 171 characters for 1024
    // bits, 342 for the default resource's 2048.
    EXPECT_EQ(env.Run<std::string>(R"(
        CS.hmacHelper.InitCore("Other/hmac")
        CS.hmacHelper.InitCore(nil)
        local a = CS.hmacHelper.hmacEncrypt("what do ya want for nothing?")
        CS.hmacHelper.InitCore("Other/hmac")
        CS.hmacHelper.InitCore()
        local b = CS.hmacHelper.hmacEncrypt("what do ya want for nothing?")
        CS.RSAHelper.InitKey(small)
        local before = #CS.RSAHelper.Encrypt("secret", nil)   -- the second argument is not used
        CS.RSAHelper.InitCore(nil)
        local c = CS.RSAHelper.Encrypt("secret", nil)
        return a .. " " .. tostring(a == b) .. " " .. before .. " " .. #c)", "keys"),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843 true 171 342");
}

// Cases that need the fixture's engine and Ardel root: the manager puts its
// runner there, frames drain the socket's queue, the log is read back.
using NetLuaWithEngine = nettest::NetFixture;

TEST_F(NetLuaWithEngine, HttpVersionIsAnOperationAndTheResponseUrlIsWritable) {
    lua::LuaEnv env;
    auto resp = std::make_shared<HttpManagerCSResp>(nullptr);
    resp->SetUrl("http://a/");
    env.Globals().Set("resp", resp);
    EXPECT_EQ(env.Run<std::string>(R"(
        local m = CS.NetManagerCS()
        local before = resp.url
        resp.url = "http://b/"
        return type(m.IsNewHttpVer) .. " " .. tostring(m:IsNewHttpVer()) .. " " .. before .. " " .. resp.url
            .. " " .. resp.error)", "http"),
              "function true http://a/ http://b/ 408");
    EXPECT_EQ(resp->url(), "http://b/");
}

TEST_F(NetLuaWithEngine, ClientHandlersFeedTheQueueThatTheUpdateDrains) {
    lua::LuaEnv env;
    env.Run(R"(
        got = {}
        local comp = CS.NetWebSocketComp.CreateSocket()
        comp:OnOpen(function(s) got[#got + 1] = "open[" .. s .. "]" end)
        comp:OnMessage(function(s) got[#got + 1] = "msg " .. s end)
        comp:OnData(function(d) got[#got + 1] = "data " .. #d end)
        comp:OnError(function(s) got[#got + 1] = "error " .. s end)
        comp:OnClose(function(s) got[#got + 1] = "close " .. s end)
        comp:OnWebSocketClientOpen(nil)
        comp:OnWebSocketClientReceiveMessage(nil, "hi")
        comp:OnWebSocketClientReceiveData(nil, "\0\1\2")
        comp:OnWebSocketClientError(nil, "oops")
        comp:OnWebSocketClientErrorDesc(nil, "described")
        comp:OnWebSocketClientClose(nil, 1000, "bye")
        assert(#got == 0, "nothing before the frame"))", "ws");
    engine.Tick();
    EXPECT_EQ(env.Run<std::string>("return table.concat(got, ', ')", "got"),
              "open[], msg hi, data 3, error oops, close bye");
    EXPECT_TRUE(Logged("OnWebSocketClientErrorDesc :described"));
}

}  // namespace
}  // namespace ardel
