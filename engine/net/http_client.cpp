#include "engine/net/http_client.h"

#include <atomic>
#include <chrono>

#include "engine/net/curl_lazy.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <deque>
#include <list>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "engine/scene/engine.h"
#include "engine/base/log.h"

namespace ardel::engine {

namespace {

bool IEquals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return std::string(s.substr(b, e - b));
}

// application/x-www-form-urlencoded: unreserved characters as they are,
// everything else percent-encoded (space too, which every server accepts).
std::string FormEscape(std::string_view s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

void CheckUrl(const std::string& url) {
    CURLU* h = curl_url();
    if (!h) throw std::runtime_error("out of memory");
    CURLUcode rc = curl_url_set(h, CURLUPART_URL, url.c_str(), 0);
    char* scheme = nullptr;
    if (rc == CURLUE_OK) rc = curl_url_get(h, CURLUPART_SCHEME, &scheme, 0);
    std::string s = scheme ? Lower(scheme) : std::string();
    curl_free(scheme);
    curl_url_cleanup(h);
    if (rc != CURLUE_OK) throw std::invalid_argument("invalid URL: " + url);
    if (s != "http" && s != "https") throw std::invalid_argument("not an http or https URL: " + url);
}

using SteadyClock = std::chrono::steady_clock;

struct CacheEntry {
    std::shared_ptr<const HttpResponse> response;
    SteadyClock::time_point freshUntil;
    std::string etag;
    std::string lastModified;
};

// Freshness from Cache-Control; nullopt when the response must not be stored.
std::optional<SteadyClock::duration> Freshness(const HttpResponse& r) {
    std::string cc = Lower(r.Header("cache-control"));
    if (cc.find("no-store") != std::string::npos) return std::nullopt;
    std::string vary = Lower(Trim(r.Header("vary")));
    // We never send Accept-Encoding, so that is the only Vary we can ignore.
    if (!vary.empty() && vary != "accept-encoding") return std::nullopt;
    bool validators = !r.Header("etag").empty() || !r.Header("last-modified").empty();
    if (cc.find("no-cache") != std::string::npos) {
        if (!validators) return std::nullopt;
        return SteadyClock::duration::zero();
    }
    if (auto pos = cc.find("max-age="); pos != std::string::npos) {
        long long seconds = 0;
        std::size_t i = pos + 8;
        bool any = false;
        while (i < cc.size() && std::isdigit(static_cast<unsigned char>(cc[i]))) {
            seconds = std::min<long long>(seconds * 10 + (cc[i] - '0'), 10LL * 365 * 24 * 3600);
            ++i;
            any = true;
        }
        if (any) {
            if (seconds == 0 && !validators) return std::nullopt;
            return std::chrono::seconds(seconds);
        }
    }
    if (!validators) return std::nullopt;
    return SteadyClock::duration::zero();
}

}  // namespace

std::string HttpResponse::Header(std::string_view lowerName) const {
    auto it = headers.find(std::string(lowerName));
    return it == headers.end() ? std::string() : it->second;
}

// ------------------------------------------------------------------ request

HttpRequest::HttpRequest(HttpMethod method, std::string url, HttpCompletion completion)
    : m_method(method), m_url(std::move(url)), m_completion(std::move(completion)) {}

std::shared_ptr<HttpRequest> HttpRequest::Create(HttpMethod method, std::string url, HttpCompletion completion) {
    CheckUrl(url);
    return std::shared_ptr<HttpRequest>(new HttpRequest(method, std::move(url), std::move(completion)));
}

void HttpRequest::SetHeader(std::string name, std::string value) {
    if (name.empty() || name.find_first_of(":\r\n") != std::string::npos ||
        value.find_first_of("\r\n") != std::string::npos) {
        // A line break would let a value smuggle further headers in.
        throw std::invalid_argument("invalid header: " + name);
    }
    for (auto& [n, v] : m_headers) {
        if (IEquals(n, name)) {
            v = std::move(value);
            return;
        }
    }
    m_headers.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string> HttpRequest::GetHeader(std::string_view name) const {
    for (const auto& [n, v] : m_headers) {
        if (IEquals(n, name)) return v;
    }
    return std::nullopt;
}

void HttpRequest::SetBody(std::string bytes) {
    m_body = std::move(bytes);
    m_form.clear();
    m_hasForm = false;
}

void HttpRequest::AddFormField(std::string name, std::string value) {
    m_form.emplace_back(std::move(name), std::move(value));
    m_hasForm = true;
    if (m_method == HttpMethod::Post) m_body = EncodedForm();
}

std::string HttpRequest::EncodedForm() const {
    std::string out;
    for (const auto& [n, v] : m_form) {
        if (!out.empty()) out.push_back('&');
        out += FormEscape(n);
        out.push_back('=');
        out += FormEscape(v);
    }
    return out;
}

std::string HttpRequest::EffectiveUrl() const {
    if (m_method != HttpMethod::Get || !m_hasForm || m_form.empty()) return m_url;
    std::string url = m_url;
    std::string fragment;
    if (auto hash = url.find('#'); hash != std::string::npos) {
        fragment = url.substr(hash);
        url.resize(hash);
    }
    char sep = url.find('?') == std::string::npos ? '?' : (url.back() == '?' || url.back() == '&' ? '\0' : '&');
    if (sep) url.push_back(sep);
    return url + EncodedForm() + fragment;
}

void HttpRequest::Send() {
    if (m_state != State::Unsent) throw std::logic_error("the request was sent already: " + m_url);
    m_state = State::Sent;
    HttpClient::Instance().Submit(shared_from_this());
}

void HttpRequest::Abort() {
    if (m_state != State::Sent) return;
    m_abort = true;
    HttpClient::Instance().Wake();
}

// ------------------------------------------------------------------- client

struct HttpClient::Impl {
    struct Transfer {
        std::shared_ptr<HttpRequest> request;
        CURL* easy = nullptr;
        curl_slist* headers = nullptr;
        std::string body;  // what POSTFIELDS points at
        std::shared_ptr<HttpResponse> response = std::make_shared<HttpResponse>();
        std::shared_ptr<const HttpResponse> cached;  // being revalidated
        std::string cacheKey;
        std::uint64_t maxBody = 0;
        bool tooLarge = false;
        char errbuf[CURL_ERROR_SIZE] = {};
    };
    static std::size_t WriteBody(char* data, std::size_t size, std::size_t n, void* user);
    static std::size_t WriteHeader(char* data, std::size_t size, std::size_t n, void* user);
    struct Done {
        std::shared_ptr<HttpRequest> request;
        std::shared_ptr<const HttpResponse> response;
    };

    mutable std::mutex lock;  // guards settings, submitted, stop, worker start
    HttpClientSettings settings;
    std::vector<std::shared_ptr<HttpRequest>> submitted;
    // Set by Submit, so the idle worker can notice new work without sleeping.
    std::atomic<bool> pendingSubmit{false};
    bool stop = false;
    std::thread worker;
    CURLM* multi = nullptr;

    mutable std::mutex cacheLock;  // guards cache, cacheOrder
    std::unordered_map<std::string, CacheEntry> cache;
    std::list<std::string> cacheOrder;  // oldest first

    std::mutex doneLock;  // guards done
    std::vector<Done> done;

    // main thread only
    std::weak_ptr<int> hookToken;
    Engine* hookEngine = nullptr;

    // worker only
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> active;
    std::vector<CURL*> idle;  // reset easy handles kept for reuse

    CURL* TakeEasy() {
        if (idle.empty()) return curl_easy_init();
        CURL* e = idle.back();
        idle.pop_back();
        return e;
    }
    void GiveBack(CURL* e) {
        if (idle.size() >= 16) {
            curl_easy_cleanup(e);
            return;
        }
        curl_easy_reset(e);
        idle.push_back(e);
    }

    void Run(HttpClient& owner);
    void Start(Transfer& t, const HttpClientSettings& s);
    void Finish(std::unique_ptr<Transfer> t, CURLcode code);
    void Post(std::shared_ptr<HttpRequest> request, std::shared_ptr<const HttpResponse> response, std::string error);
    void Drain(HttpClient& owner);
    std::shared_ptr<const HttpResponse> LookUp(const std::string& key, std::string& etag, std::string& lastModified,
                                               bool& fresh);
    void Store(const std::string& key, std::shared_ptr<const HttpResponse> response, std::size_t maxEntries,
               std::size_t maxBody);
};

HttpClient& HttpClient::Instance() {
    static HttpClient client;
    return client;
}

HttpClient::HttpClient() : m_impl(std::make_unique<Impl>()) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    m_impl->multi = curl_multi_init();
    if (!m_impl->multi) throw std::runtime_error("curl_multi_init failed");
}

HttpClient::~HttpClient() {
    {
        std::lock_guard guard(m_impl->lock);
        m_impl->stop = true;
    }
    curl_multi_wakeup(m_impl->multi);
    if (m_impl->worker.joinable()) m_impl->worker.join();
    for (auto& [easy, t] : m_impl->active) {
        curl_multi_remove_handle(m_impl->multi, easy);
        curl_easy_cleanup(easy);
        curl_slist_free_all(t->headers);
    }
    m_impl->active.clear();
    for (CURL* e : m_impl->idle) curl_easy_cleanup(e);
    curl_multi_cleanup(m_impl->multi);
}

void HttpClient::Configure(HttpClientSettings settings) {
    std::lock_guard guard(m_impl->lock);
    m_impl->settings = std::move(settings);
}

HttpClientSettings HttpClient::settings() const {
    std::lock_guard guard(m_impl->lock);
    return m_impl->settings;
}

void HttpClient::ClearCache() {
    std::lock_guard guard(m_impl->cacheLock);
    m_impl->cache.clear();
    m_impl->cacheOrder.clear();
}

std::size_t HttpClient::cacheSize() const {
    std::lock_guard guard(m_impl->cacheLock);
    return m_impl->cache.size();
}

void HttpClient::Wake() { curl_multi_wakeup(m_impl->multi); }

void HttpClient::Submit(std::shared_ptr<HttpRequest> request) {
    Engine& engine = Engine::Current();
    // Completions run from a frame hook of the running engine; the hook owns
    // the token, so an engine that is gone gets replaced by the next one.
    if (m_impl->hookToken.expired() || m_impl->hookEngine != &engine) {
        auto token = std::make_shared<int>(0);
        m_impl->hookToken = token;
        m_impl->hookEngine = &engine;
        engine.AddFrameHook(FramePhase::Input, [this, token] { m_impl->Drain(*this); });
    }
    ++m_inFlight;
    {
        std::lock_guard guard(m_impl->lock);
        m_impl->submitted.push_back(std::move(request));
        if (!m_impl->worker.joinable()) m_impl->worker = std::thread([this] { m_impl->Run(*this); });
    }
    m_impl->pendingSubmit.store(true, std::memory_order_release);
    curl_multi_wakeup(m_impl->multi);
}

void HttpClient::Impl::Post(std::shared_ptr<HttpRequest> request, std::shared_ptr<const HttpResponse> response,
                            std::string error) {
    request->m_error = std::move(error);
    std::lock_guard guard(doneLock);
    done.push_back({std::move(request), std::move(response)});
}

void HttpClient::Impl::Drain(HttpClient& owner) {
    std::vector<Done> batch;
    {
        std::lock_guard guard(doneLock);
        batch.swap(done);
    }
    for (auto& d : batch) {
        d.request->m_state = HttpRequest::State::Done;
        --owner.m_inFlight;
        // Released after the call: a completion that holds its own request
        // must not keep it alive for ever.
        HttpCompletion completion = std::move(d.request->m_completion);
        d.request->m_completion = nullptr;
        if (!completion) continue;
        try {
            completion(*d.request, d.response);
        } catch (...) {
            Log::Exception(std::current_exception());
        }
    }
}

std::shared_ptr<const HttpResponse> HttpClient::Impl::LookUp(const std::string& key, std::string& etag,
                                                             std::string& lastModified, bool& fresh) {
    std::lock_guard guard(cacheLock);
    auto it = cache.find(key);
    if (it == cache.end()) return nullptr;
    fresh = SteadyClock::now() < it->second.freshUntil;
    etag = it->second.etag;
    lastModified = it->second.lastModified;
    return it->second.response;
}

void HttpClient::Impl::Store(const std::string& key, std::shared_ptr<const HttpResponse> response,
                             std::size_t maxEntries, std::size_t maxBody) {
    auto freshness = Freshness(*response);
    std::lock_guard guard(cacheLock);
    auto it = cache.find(key);
    if (!freshness || response->body.size() > maxBody || maxEntries == 0) {
        if (it != cache.end()) {
            cache.erase(it);
            cacheOrder.remove(key);
        }
        return;
    }
    CacheEntry entry{response, SteadyClock::now() + *freshness, response->Header("etag"), response->Header("last-modified")};
    if (it != cache.end()) {
        it->second = std::move(entry);
        return;
    }
    cache.emplace(key, std::move(entry));
    cacheOrder.push_back(key);
    while (cache.size() > maxEntries) {
        cache.erase(cacheOrder.front());
        cacheOrder.pop_front();
    }
}

// Kept to one copy of the body: room for a declared length is taken once
// (within the limit), and a body past the limit stops the transfer at once.
std::size_t HttpClient::Impl::WriteBody(char* data, std::size_t size, std::size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::string& body = t->response->body;
    const std::size_t bytes = size * n;
    if (body.size() + bytes > t->maxBody) {
        t->tooLarge = true;
        return 0;  // curl ends the transfer with a write error
    }
    if (body.empty() && body.capacity() < bytes) {
        const std::string length = t->response->Header("content-length");
        std::uint64_t declared = 0;
        if (!length.empty() && length.size() < 20 && length.find_first_not_of("0123456789") == std::string::npos) {
            declared = std::stoull(length);
        }
        if (declared > bytes && declared <= t->maxBody) body.reserve(static_cast<std::size_t>(declared));
    }
    body.append(data, bytes);
    return bytes;
}

namespace {
// One header line of a response as the transfer receives it.
void ReadHeaderLine(std::string_view line, HttpResponse& r) {
    if (line.starts_with("HTTP/")) {
        r.headers.clear();  // a new response (after a redirect or a 100)
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        r.headers[Lower(Trim(line.substr(0, colon)))] = Trim(line.substr(colon + 1));
    }
}
}  // namespace

std::size_t HttpClient::Impl::WriteHeader(char* data, std::size_t size, std::size_t n, void* user) {
    ReadHeaderLine(std::string_view(data, size * n), *static_cast<Transfer*>(user)->response);
    return size * n;
}

void HttpClient::Impl::Start(Transfer& t, const HttpClientSettings& s) {
    HttpRequest& req = *t.request;
    CURL* e = t.easy;
    std::string url = req.EffectiveUrl();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, s.maxRedirects);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.connectTimeout * 1000));
    double total = req.m_timeout > 0 ? req.m_timeout : s.timeout;
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(total * 1000));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!s.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, s.caFile.c_str());
    if (req.m_noProxy) curl_easy_setopt(e, CURLOPT_PROXY, "");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteBody);
    t.maxBody = s.maxResponseBytes;
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    // A declared length past the limit is refused before any body comes.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(std::min<std::uint64_t>(s.maxResponseBytes, INT64_MAX)));
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &WriteHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errbuf);
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    if (req.m_method == HttpMethod::Post) {
        t.body = req.m_body;
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.body.data());
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    bool expectSet = false;
    for (const auto& [n, v] : req.m_headers) {
        if (IEquals(n, "Expect")) expectSet = true;
        // "Name;" is curl's form for a header with an empty value.
        std::string line = v.empty() ? n + ";" : n + ": " + v;
        t.headers = curl_slist_append(t.headers, line.c_str());
    }
    if (!expectSet) t.headers = curl_slist_append(t.headers, "Expect:");
    if (t.cached) {
        if (auto etag = t.cached->Header("etag"); !etag.empty() && !req.GetHeader("If-None-Match"))
            t.headers = curl_slist_append(t.headers, ("If-None-Match: " + etag).c_str());
        if (auto lm = t.cached->Header("last-modified"); !lm.empty() && !req.GetHeader("If-Modified-Since"))
            t.headers = curl_slist_append(t.headers, ("If-Modified-Since: " + lm).c_str());
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
}

void HttpClient::Impl::Finish(std::unique_ptr<Transfer> t, CURLcode code) {
    curl_multi_remove_handle(multi, t->easy);
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    GiveBack(t->easy);
    curl_slist_free_all(t->headers);
    t->easy = nullptr;
    if (code != CURLE_OK) {
        std::string why = t->errbuf[0] ? std::string(t->errbuf) : std::string(curl_easy_strerror(code));
        if (code == CURLE_FILESIZE_EXCEEDED || (code == CURLE_WRITE_ERROR && t->tooLarge)) {
            why = "the response body is larger than maxResponseBytes (" + std::to_string(t->maxBody) + " bytes)";
            Log::Error("HTTP " + t->request->url() + ": " + why + "; the request failed");
            t->response.reset();  // the part received goes now, not with the request
        }
        Post(std::move(t->request), nullptr, std::move(why));
        return;
    }
    t->response->status = status;
    HttpClientSettings s;
    {
        std::lock_guard guard(lock);
        s = settings;
    }
    std::shared_ptr<const HttpResponse> out = t->response;
    if (!t->cacheKey.empty()) {
        if (status == 304 && t->cached) {
            // Revalidated: the stored body with the new freshness headers.
            auto merged = std::make_shared<HttpResponse>(*t->cached);
            for (const auto& [n, v] : t->response->headers) merged->headers[n] = v;
            merged->fromCache = true;
            Store(t->cacheKey, merged, s.cacheEntries, s.cacheMaxBody);
            out = merged;
        } else if (status == 200) {
            Store(t->cacheKey, t->response, s.cacheEntries, s.cacheMaxBody);
        }
    }
    Post(std::move(t->request), std::move(out), {});
}

void HttpClient::Impl::Run(HttpClient& owner) {
    (void)owner;
    while (true) {
        std::vector<std::shared_ptr<HttpRequest>> incoming;
        HttpClientSettings s;
        {
            std::lock_guard guard(lock);
            if (stop) break;
            incoming.swap(submitted);
            s = settings;
        }
        for (auto& req : incoming) {
            if (req->m_abort) {
                Post(std::move(req), nullptr, "aborted");
                continue;
            }
            auto t = std::make_unique<Transfer>();
            t->request = std::move(req);
            if (t->request->m_method == HttpMethod::Get && t->request->m_useCache) {
                t->cacheKey = t->request->EffectiveUrl();
                std::string etag, lastModified;
                bool fresh = false;
                auto hit = LookUp(t->cacheKey, etag, lastModified, fresh);
                if (hit && fresh) {
                    auto copy = std::make_shared<HttpResponse>(*hit);
                    copy->fromCache = true;
                    Post(std::move(t->request), std::move(copy), {});
                    continue;
                }
                t->cached = std::move(hit);
            }
            t->easy = TakeEasy();
            if (!t->easy) {
                Post(std::move(t->request), nullptr, "curl_easy_init failed");
                continue;
            }
            Start(*t, s);
            curl_multi_add_handle(multi, t->easy);
            CURL* key = t->easy;
            active.emplace(key, std::move(t));
        }
        for (auto it = active.begin(); it != active.end();) {
            if (it->second->request->m_abort) {
                auto t = std::move(it->second);
                it = active.erase(it);
                curl_multi_remove_handle(multi, t->easy);
                GiveBack(t->easy);
                curl_slist_free_all(t->headers);
                Post(std::move(t->request), nullptr, "aborted");
            } else {
                ++it;
            }
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            auto it = active.find(msg->easy_handle);
            if (it == active.end()) continue;
            auto t = std::move(it->second);
            active.erase(it);
            Finish(std::move(t), msg->data.result);
        }
        // A caller that chains requests submits the next one right after
        // its completion is delivered: wait for it briefly without sleeping,
        // which saves a thread wake-up per request.
        if (active.empty()) {
            auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
            while (!pendingSubmit.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until) {
            }
        }
        if (pendingSubmit.exchange(false, std::memory_order_acq_rel)) continue;
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
}

}  // namespace ardel::engine
