// Script bindings of the WebSocket connection, the HTTP managers and the
// request crypto helpers. Header and form maps are Lua tables of texts;
// callbacks are Lua functions, called on the main thread.
#include "bridge/binding.h"
#include "bridge/callback.h"
#include "core/common_utils.h"
#include "engine/net/http_client.h"
#include "net/crypto_helpers.h"
#include "net/net_manager.h"
#include "net/net_websocket_comp.h"

namespace ardel {

namespace {

std::optional<StringMap> MapOf(const std::optional<std::map<std::string, std::string>>& table) {
    if (!table) return std::nullopt;
    return StringMap(table->begin(), table->end());
}

std::optional<std::string_view> View(const std::optional<std::string>& s) {
    return s ? std::optional<std::string_view>(*s) : std::nullopt;
}

using LuaMap = std::optional<std::map<std::string, std::string>>;
// A map the request needs: nil is refused as a bad argument before anything is sent.
using NeededMap = std::map<std::string, std::string>;
std::optional<StringMap> MapOf(const NeededMap& table) { return StringMap(table.begin(), table.end()); }

template <class Resp>
void BindResp(const std::string& name) {
    lua::Class<Resp>(name)
        .Property("url", [](const Resp& r) { return r.url(); }, [](Resp& r, const std::string& u) { r.SetUrl(u); })
        .Property("error", &Resp::error)
        .Property("isDown", &Resp::isDown)
        .Property("text", &Resp::text)
        .Property("texture", &Resp::texture)
        // Pushed from the response's own buffer: no copy besides Lua's string.
        .Property("bytes", &Resp::bytes)
        .Property("bytesDownloaded", &Resp::bytesDownloaded)
        .Property("responseCode", [](const Resp& r) { return r.resp ? static_cast<double>(r.resp->status) : 0.0; });
}

template <class T>
auto SocketMethods(lua::Class<T>& cls) -> lua::Class<T>& {
    return cls.template Method<&T::Open>("Open")
        .Params("url")
        .template Method<&T::Close>("Close")
        .Method("Send", [](T& s, const std::string& data) { s.Send(std::string_view(data)); })
        .Params("data")
        .Method("Send", [](T& s, std::int32_t msgId, std::optional<std::string> data) { s.Send(msgId, View(data)); })
        .Params("msgId, data")
        .Method("Send", [](T& s, std::optional<std::string> head, std::optional<std::string> data) {
            s.Send(View(head), View(data));
        })
        .Params("head, data")
        .Method("OnOpen", [](T& s, NetTextCallback cb) { s.OnOpen(std::move(cb)); })
        .Params("callback")
        .Method("OnClose", [](T& s, NetTextCallback cb) { s.OnClose(std::move(cb)); })
        .Params("callback")
        .Method("OnError", [](T& s, NetTextCallback cb) { s.OnError(std::move(cb)); })
        .Params("callback")
        .Method("OnMessage", [](T& s, NetTextCallback cb) { s.OnMessage(std::move(cb)); })
        .Params("callback")
        .Method("OnData", [](T& s, NetDataCallback cb) { s.OnData(std::move(cb)); })
        .Params("callback")
        .Property("Pause", [](const T& s) { return s.Pause(); }, [](T& s, bool p) { s.Pause(p); });
}

}  // namespace

void RegisterNetBindings() {
    lua::Class<engine::HttpRequest>("HttpRequest")
        .Property("url", &engine::HttpRequest::url)
        .Property("errorText", &engine::HttpRequest::errorText)
        .Method<&engine::HttpRequest::SetHeader>("SetHeader")
        .Params("name, value")
        .Method<&engine::HttpRequest::SetTimeout>("SetTimeout")
        .Params("seconds")
        .Method<&engine::HttpRequest::Send>("Send")
        .Method<&engine::HttpRequest::Abort>("Abort");

    BindResp<NetManagerCSResp>("NetManagerCSResp");
    BindResp<HttpManagerCSResp>("HttpManagerCSResp");

    auto comp = lua::Class<NetWebSocketComp>("NetWebSocketComp");
    comp.Base<engine::Component>().Static("CreateSocket", [] { return NetWebSocketComp::CreateSocket(); });
    SocketMethods(comp);
    auto plain = lua::Class<NetWebSocket>("NetWebSocket");
    plain.Constructor<>().Property("component", &NetWebSocket::component);
    SocketMethods(plain);

    lua::Class<NetManagerTaskRunner>("NetManagerTaskRunner").Base<engine::Component>();
    lua::Class<NetManagerCS>("NetManagerCS")
        .Constructor<>()
        .Method<&NetManagerCS::IsNewHttpVer>("IsNewHttpVer")
        .Method("_HttpGetRequest", [](NetManagerCS& m, const std::string& url, const NeededMap& headers, NetRespCallback cb) {
            return m._HttpGetRequest(url, MapOf(headers), std::move(cb));
        })
        .Params("url, headerCntr, cb")
        .Method("_HttpPostRequest", [](NetManagerCS& m, const std::string& url, std::optional<std::string> data,
                                       const NeededMap& headers, NetRespCallback cb) {
            return m._HttpPostRequest(url, View(data), MapOf(headers), std::move(cb));
        })
        .Params("url, dataCntr, headerCntr, cb");

    lua::Class<NormalHttpManager>("NormalHttpManager")
        .Static("HttpGetRequest", [](const std::string& url, const NeededMap& headers, HttpRespCallback cb) {
            return NormalHttpManager::HttpGetRequest(url, MapOf(headers), std::move(cb));
        })
        .Params("url, headerCntr, cb")
        .Static("HttpPostRequest", [](const std::string& url, std::optional<std::string> data, const NeededMap& headers,
                                      HttpRespCallback cb) {
            return NormalHttpManager::HttpPostRequest(url, View(data), MapOf(headers), std::move(cb));
        })
        .Params("url, dataCntr, headerCntr, cb")
        .Static("HttpPostFormRequest", [](const std::string& url, const NeededMap& form, const NeededMap& headers,
                                          HttpRespCallback cb) {
            return NormalHttpManager::HttpPostFormRequest(url, MapOf(form), MapOf(headers), std::move(cb));
        })
        .Params("url, formCntr, headerCntr, cb")
        .Static("HttpGetFormRequest", [](const std::string& url, const NeededMap& form, const NeededMap& headers,
                                         HttpRespCallback cb) {
            return NormalHttpManager::HttpGetFormRequest(url, MapOf(form), MapOf(headers), std::move(cb));
        })
        .Params("url, formCntr, headerCntr, cb")
        .Static("NewHttpGet", [](const std::string& url, LuaMap form, LuaMap headers, HttpRespCallback cb) {
            return NormalHttpManager::NewHttpGet(url, MapOf(form), MapOf(headers), std::move(cb));
        })
        .Params("url, formCntr, headerCntr, cb")
        .Static("NewHttpPost", [](const std::string& url, LuaMap form, LuaMap headers, HttpRespCallback cb) {
            return NormalHttpManager::NewHttpPost(url, MapOf(form), MapOf(headers), std::move(cb));
        })
        .Params("url, formCntr, headerCntr, cb");

    // Common's text and Base64 helpers are offered here as well.
    lua::Class<HttpUtil>("HttpUtil")
        .Static("GetMD5", [](std::optional<std::string> msg) { return HttpUtil::GetMD5(View(msg)); })
        .Params("msg")
        .Static("NowUnix", [] { return static_cast<double>(HttpUtil::NowUnix()); })
        .Static("GetBytesUTF8", [](const std::string& s) { return Common::GetBytesUTF8(s); })
        .Params("str")
        .Static("URLBase64Encode", [](const std::string& s) { return Common::URLBase64Encode(s); })
        .Params("plainTextBytes")
        .Static("URLBase64Decode", [](const std::string& s) { return Common::URLBase64Decode(s); })
        .Params("secureUrlBase64")
        .Static("RemoveBOMRetString", [](std::optional<std::string> b) { return Common::RemoveBOMRetString(View(b)); })
        .Params("buffer")
        .Static("RemoveBOMRetByte", [](std::optional<std::string> b) { return Common::RemoveBOMRetByte(View(b)); })
        .Params("buffer")
        .Static("GetPathAndQueryFromURL", [](const std::string& url) { return Common::GetPathAndQueryFromURL(url); })
        .Params("url");

    lua::Class<AESHelper>("AESHelper")
        .Static("InitCore", [] { AESHelper::InitCore(); })
        .Static("AESEncrypt", [](const std::string& s) { return AESHelper::AESEncrypt(s); })
        .Params("plainStr")
        .Static("AESEncryptWithURLBase64", [](const std::string& s) { return AESHelper::AESEncryptWithURLBase64(s); })
        .Params("plainStr")
        .Static("AESDecrypt", [](const std::string& s) { return AESHelper::AESDecrypt(s); })
        .Params("encryptStr")
        .Static("AESDecryptWithURLBase64", [](const std::string& s) { return AESHelper::AESDecryptWithURLBase64(s); })
        .Params("encode")
        .Static("GetKey", [] { return AESHelper::GetKey(); });
    lua::Class<hmacHelper>("hmacHelper")
        // An absent path (none or nil) reads the default resource.
        .Static("InitCore", [](std::optional<std::string> path) { hmacHelper::InitCore(View(path)); })
        .Params("path")
        .Static("hmacEncrypt", [](const std::string& s) { return hmacHelper::hmacEncrypt(s); })
        .Params("message")
        .Static("hmacEncryptToBase64", [](const std::string& s) { return hmacHelper::hmacEncryptToBase64(s); })
        .Params("message");
    lua::Class<RSAHelper>("RSAHelper")
        .Static("InitCore", [](std::optional<std::string> path) { RSAHelper::InitCore(View(path)); })
        .Params("path")
        .Static("InitKey", [](const std::string& key) { RSAHelper::InitKey(key); })
        .Params("key")
        .Static("Encrypt", [](const std::string& v, std::optional<std::string> pem) {
            return RSAHelper::Encrypt(v, View(pem));
        })
        .Params("value, pemPublicKey");

    // The client's event handlers are public so that the client can call
    // them; a script may feed the queue the same way. The client argument is
    // accepted and not used.
    comp.Method("OnWebSocketClientOpen", [](NetWebSocketComp& c, lua::LuaRef) { c.OnWebSocketClientOpen(nullptr); })
        .Params("ws")
        .Method("OnWebSocketClientReceiveMessage", [](NetWebSocketComp& c, lua::LuaRef, const std::string& m) {
            c.OnWebSocketClientReceiveMessage(nullptr, m);
        })
        .Params("ws, message")
        .Method("OnWebSocketClientReceiveData", [](NetWebSocketComp& c, lua::LuaRef, const std::string& d) {
            c.OnWebSocketClientReceiveData(nullptr, d);
        })
        .Params("webSocket, data")
        .Method("OnWebSocketClientClose", [](NetWebSocketComp& c, lua::LuaRef, std::uint16_t code, const std::string& m) {
            c.OnWebSocketClientClose(nullptr, code, m);
        })
        .Params("ws, code, message")
        .Method("OnWebSocketClientError", [](NetWebSocketComp& c, lua::LuaRef, const std::string& reason) {
            c.OnWebSocketClientError(nullptr, reason);
        })
        .Params("ws, reason")
        .Method("OnWebSocketClientErrorDesc", [](NetWebSocketComp& c, lua::LuaRef, const std::string& reason) {
            c.OnWebSocketClientErrorDesc(nullptr, reason);
        })
        .Params("webSocket, reason");
}

}  // namespace ardel
