#include "net/net_manager.h"

#include <chrono>
#include <cmath>
#include <stdexcept>

#include "core/utf8.h"
#include "engine/base/log.h"
#include "core/common.h"
#include "core/common_utils.h"

namespace ardel {

// ------------------------------------------------------------ response wrapper

std::optional<std::string> HttpRespBase::error() const {
    if (!resp) return std::string("408");
    if (resp->IsSuccessStatusCode()) return std::nullopt;
    return std::to_string(resp->status);
}

const std::string& HttpRespBase::text() {
    if (!_text.empty()) return _text;
    if (!resp || error()) return _text;
    // The whole body; a leading byte-order mark stays as a character.
    _text = text::DecodeUtf8(resp->body);
    return _text;
}

std::shared_ptr<engine::Texture2D> HttpRespBase::texture() {
    if (_texture) return _texture;
    if (!resp || error()) return nullptr;
    _texture = std::make_shared<engine::Texture2D>(_url, 0, 0);
    _texture->LoadImage(resp->body);
    return _texture;
}

std::optional<std::string_view> HttpRespBase::bytes() const {
    if (!resp || error()) return std::nullopt;
    return std::string_view(resp->body);
}

std::int32_t HttpRespBase::bytesDownloaded() const {
    if (!resp || error()) return 0;
    return static_cast<std::int32_t>(resp->body.size());
}

template <class Resp>
void HttpCompletionHandler<Resp>::operator()(engine::HttpRequest&,
                                             std::shared_ptr<const engine::HttpResponse> response) const {
    try {
        if (logUrl) engine::Log::Info(url);
        auto wrapper = std::make_shared<Resp>(std::move(response));
        wrapper->SetUrl(url);
        if (!cb) throw std::runtime_error("the callback is absent");
        cb(wrapper);
    } catch (const std::exception& e) {
        engine::Log::Info(std::string("----------------------catch") + e.what() + "------------------------------");
    } catch (...) {
        engine::Log::Info("----------------------catchunknown failure------------------------------");
    }
}

template struct HttpCompletionHandler<NetManagerCSResp>;
template struct HttpCompletionHandler<HttpManagerCSResp>;

namespace {

const StringMap& Required(const std::optional<StringMap>& map, const char* what) {
    if (!map) throw std::invalid_argument(std::string(what) + " is absent");
    return *map;
}

template <class Resp, class Cb>
HttpRequestPtr Make(engine::HttpMethod method, const std::string& url, Cb cb, bool logUrl) {
    return engine::HttpRequest::Create(method, url, HttpCompletionHandler<Resp>{url, std::move(cb), logUrl});
}

void ApplyNetManagerRules(engine::HttpRequest& req, const StringMap& headers) {
    for (const auto& [name, value] : headers) req.SetHeader(name, value);
    for (const auto& [name, value] : headers) {
        if (name == "DisableCache") req.SetUseCache(value != "true");
    }
    req.SetNoProxy(true);
}

}  // namespace

// ------------------------------------------------------------------ NetManagerCS

NetManagerCS::NetManagerCS() { Common::AddArdelNode("NetTaskRunner", "NetManagerTaskRunner"); }

HttpRequestPtr NetManagerCS::_HttpGetRequest(const std::string& url, const std::optional<StringMap>& headerCntr,
                                             NetRespCallback cb) {
    const auto& headers = Required(headerCntr, "headerCntr");
    auto req = Make<NetManagerCSResp>(engine::HttpMethod::Get, url, std::move(cb), false);
    ApplyNetManagerRules(*req, headers);
    req->Send();
    return req;
}

HttpRequestPtr NetManagerCS::_HttpPostRequest(const std::string& url, std::optional<std::string_view> dataCntr,
                                              const std::optional<StringMap>& headerCntr, NetRespCallback cb) {
    const auto& headers = Required(headerCntr, "headerCntr");
    auto req = Make<NetManagerCSResp>(engine::HttpMethod::Post, url, std::move(cb), false);
    ApplyNetManagerRules(*req, headers);
    req->SetBody(dataCntr ? std::string(*dataCntr) : std::string());
    req->Send();
    return req;
}

// ------------------------------------------------------------ NormalHttpManager

HttpRequestPtr NormalHttpManager::HttpGetRequest(const std::string& url, const std::optional<StringMap>& headerCntr,
                                                 HttpRespCallback cb) {
    const auto& headers = Required(headerCntr, "headerCntr");
    auto req = Make<HttpManagerCSResp>(engine::HttpMethod::Get, url, std::move(cb), false);
    for (const auto& [name, value] : headers) req->SetHeader(name, value);
    req->Send();
    return req;
}

HttpRequestPtr NormalHttpManager::HttpPostRequest(const std::string& url, std::optional<std::string_view> dataCntr,
                                                  const std::optional<StringMap>& headerCntr, HttpRespCallback cb) {
    const auto& headers = Required(headerCntr, "headerCntr");
    auto req = Make<HttpManagerCSResp>(engine::HttpMethod::Post, url, std::move(cb), true);
    req->SetHeader("Content-Type", "application/json");
    for (const auto& [name, value] : headers) req->SetHeader(name, value);
    req->SetBody(dataCntr ? std::string(*dataCntr) : std::string());
    req->Send();
    return req;
}

namespace {
HttpRequestPtr FormRequest(engine::HttpMethod method, const std::string& url, const std::optional<StringMap>& formCntr,
                           const std::optional<StringMap>& headerCntr, HttpRespCallback cb) {
    const auto& form = Required(formCntr, "formCntr");
    const auto& headers = Required(headerCntr, "headerCntr");
    auto req = Make<HttpManagerCSResp>(method, url, std::move(cb), true);
    req->SetHeader("accept", "application/json");
    req->SetHeader("Content-Type", "application/x-www-form-urlencoded");
    for (const auto& [name, value] : headers) req->SetHeader(name, value);
    for (const auto& [name, value] : form) req->AddFormField(name, value);
    req->Send();
    return req;
}
}  // namespace

HttpRequestPtr NormalHttpManager::HttpPostFormRequest(const std::string& url, const std::optional<StringMap>& formCntr,
                                                      const std::optional<StringMap>& headerCntr, HttpRespCallback cb) {
    return FormRequest(engine::HttpMethod::Post, url, formCntr, headerCntr, std::move(cb));
}

HttpRequestPtr NormalHttpManager::HttpGetFormRequest(const std::string& url, const std::optional<StringMap>& formCntr,
                                                     const std::optional<StringMap>& headerCntr, HttpRespCallback cb) {
    return FormRequest(engine::HttpMethod::Get, url, formCntr, headerCntr, std::move(cb));
}

HttpRequestPtr NormalHttpManager::NewHttpGet(const std::string& url, const std::optional<StringMap>&,
                                             const std::optional<StringMap>&, HttpRespCallback cb) {
    return Make<HttpManagerCSResp>(engine::HttpMethod::Get, url, std::move(cb), false);
}

HttpRequestPtr NormalHttpManager::NewHttpPost(const std::string& url, const std::optional<StringMap>&,
                                              const std::optional<StringMap>&, HttpRespCallback cb) {
    return Make<HttpManagerCSResp>(engine::HttpMethod::Post, url, std::move(cb), true);
}

// --------------------------------------------------------------------- HttpUtil

std::string HttpUtil::GetMD5(std::optional<std::string_view> msg) {
    if (!msg) throw std::invalid_argument("msg is absent");
    return Crypto::MD5ByStrLen(*msg, static_cast<std::int32_t>(msg->size()));
}

std::int64_t HttpUtil::NowUnix() {
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    // nearbyint rounds to the nearest, ties to even, in the default mode.
    return static_cast<std::int64_t>(std::nearbyint(static_cast<double>(us) / 1e6));
}

}  // namespace ardel
