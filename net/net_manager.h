#pragma once
// Script HTTP requests: NetManagerCS (GET and POST with a header map, a cache
// switch in the map, no proxy) and NormalHttpManager (JSON and form bodies,
// unsent requests). Each request's completion runs on the main thread, wraps
// the response and calls the script callback; a failing callback is caught
// and logged. HttpUtil holds the small request-building helpers.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/scene/component.h"
#include "engine/net/http_client.h"
#include "engine/assets/assets.h"

namespace ardel {

// A map of texts in its enumeration order (a script table, as iterated).
using StringMap = std::vector<std::pair<std::string, std::string>>;

// The response wrapper both managers hand to their callbacks.
class HttpRespBase {
public:
    explicit HttpRespBase(std::shared_ptr<const engine::HttpResponse> response) : resp(std::move(response)) {}
    virtual ~HttpRespBase() = default;

    const std::string& url() const { return _url; }
    void SetUrl(std::string value) { _url = std::move(value); }
    // "408" without a response; absent for a success; else the status code.
    std::optional<std::string> error() const;
    bool isDown() const { return true; }
    // The body as UTF-8 text (decoded on first read; an empty body is decoded
    // on every read); empty without a response or with an error.
    const std::string& text();
    // The body as an image, made on first read; absent without a response or
    // with an error. A body that is no image leaves a 0 by 0 texture.
    std::shared_ptr<engine::Texture2D> texture();
    // The body bytes; absent without a response or with an error.
    std::optional<std::string_view> bytes() const;
    std::int32_t bytesDownloaded() const;

    const std::shared_ptr<const engine::HttpResponse> resp;

protected:
    std::string _url;
    std::string _text;
    std::shared_ptr<engine::Texture2D> _texture;
};

class NetManagerCSResp final : public HttpRespBase {
public:
    using HttpRespBase::HttpRespBase;
};

class HttpManagerCSResp final : public HttpRespBase {
public:
    using HttpRespBase::HttpRespBase;
};

// The completion record of one request.
template <class Resp>
struct HttpCompletionHandler {
    std::string url;
    std::function<void(std::shared_ptr<Resp>)> cb;
    bool logUrl = false;
    void operator()(engine::HttpRequest& request, std::shared_ptr<const engine::HttpResponse> response) const;
};

// The empty component on "NetTaskRunner".
class NetManagerTaskRunner : public engine::Component {};

using NetRespCallback = std::function<void(std::shared_ptr<NetManagerCSResp>)>;
using HttpRespCallback = std::function<void(std::shared_ptr<HttpManagerCSResp>)>;
using HttpRequestPtr = std::shared_ptr<engine::HttpRequest>;

class NetManagerCS {
public:
    NetManagerCS();
    bool IsNewHttpVer() const { return true; }
    // Throws std::invalid_argument for a malformed URL or an absent header map.
    HttpRequestPtr _HttpGetRequest(const std::string& url, const std::optional<StringMap>& headerCntr,
                                   NetRespCallback cb);
    HttpRequestPtr _HttpPostRequest(const std::string& url, std::optional<std::string_view> dataCntr,
                                    const std::optional<StringMap>& headerCntr, NetRespCallback cb);
};

class NormalHttpManager {
public:
    static HttpRequestPtr HttpGetRequest(const std::string& url, const std::optional<StringMap>& headerCntr,
                                         HttpRespCallback cb);
    static HttpRequestPtr HttpPostRequest(const std::string& url, std::optional<std::string_view> dataCntr,
                                          const std::optional<StringMap>& headerCntr, HttpRespCallback cb);
    static HttpRequestPtr HttpPostFormRequest(const std::string& url, const std::optional<StringMap>& formCntr,
                                              const std::optional<StringMap>& headerCntr, HttpRespCallback cb);
    // The form travels as the query string.
    static HttpRequestPtr HttpGetFormRequest(const std::string& url, const std::optional<StringMap>& formCntr,
                                             const std::optional<StringMap>& headerCntr, HttpRespCallback cb);
    // Built, not sent: the caller configures the request and calls Send().
    static HttpRequestPtr NewHttpGet(const std::string& url, const std::optional<StringMap>& formCntr,
                                     const std::optional<StringMap>& headerCntr, HttpRespCallback cb);
    static HttpRequestPtr NewHttpPost(const std::string& url, const std::optional<StringMap>& formCntr,
                                      const std::optional<StringMap>& headerCntr, HttpRespCallback cb);
};

// The request-building helpers of its own; scripts also find Common's text
// and Base64 helpers under this name (bound in the glue).
class HttpUtil {
public:
    // 32 lower-case hex digits of the MD5 of msg. Throws for an absent text.
    static std::string GetMD5(std::optional<std::string_view> msg);
    // Seconds since the Unix epoch, rounded to the nearest (ties to even).
    static std::int64_t NowUnix();
};

}  // namespace ardel
