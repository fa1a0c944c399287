#pragma once
// The platform's HTTP client: one libcurl multi handle driven by one worker
// thread, an in-memory response cache for GET, and completions handed back to
// the main thread, where they run during the engine's per-frame processing
// (the Input phase), exactly once per sent request.
//
//   auto req = HttpRequest::Create(HttpMethod::Get, "http://127.0.0.1:8080/a.txt",
//       [](HttpRequest& r, std::shared_ptr<const HttpResponse> resp) { ... });
//   req->SetHeader("Accept", "text/plain");
//   req->Send();
//
// Requests are built and sent on the main thread. Only http and https URLs are
// accepted, also for redirects; TLS peers are verified (system store, or the
// CA file of HttpClientSettings).
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ardel::engine {

enum class HttpMethod { Get, Post };

struct HttpResponse {
    long status = 0;
    // Lower-cased names; a repeated header keeps its last value.
    std::map<std::string, std::string> headers;
    std::string body;
    bool fromCache = false;  // served or revalidated from the response cache
    bool IsSuccessStatusCode() const { return status >= 200 && status <= 299; }
    std::string Header(std::string_view lowerName) const;
};

class HttpRequest;
// resp is null when the request ended without a response (connection
// failure, time-out, abort); request.errorText() says why.
using HttpCompletion = std::function<void(HttpRequest& request, std::shared_ptr<const HttpResponse> resp)>;

class HttpRequest : public std::enable_shared_from_this<HttpRequest> {
public:
    enum class State { Unsent, Sent, Done };

    // Throws std::invalid_argument for a URL that is not an absolute http or
    // https URL.
    static std::shared_ptr<HttpRequest> Create(HttpMethod method, std::string url, HttpCompletion completion = {});

    HttpMethod method() const { return m_method; }
    const std::string& url() const { return m_url; }
    State state() const { return m_state; }
    const std::string& errorText() const { return m_error; }

    // Setting a name again (in any letter case) replaces its value, in place.
    void SetHeader(std::string name, std::string value);
    std::optional<std::string> GetHeader(std::string_view name) const;
    const std::vector<std::pair<std::string, std::string>>& headers() const { return m_headers; }

    // A raw body; replaces any form.
    void SetBody(std::string bytes);
    // One URL-encoded form field, in call order; a POST sends the form as its
    // body, a GET appends it to the URL's query string.
    void AddFormField(std::string name, std::string value);
    const std::string& body() const { return m_body; }

    void SetUseCache(bool use) { m_useCache = use; }
    bool useCache() const { return m_useCache; }
    // No proxy for this request, whatever the environment names.
    void SetNoProxy(bool noProxy) { m_noProxy = noProxy; }
    bool noProxy() const { return m_noProxy; }
    // Seconds for the whole transfer; 0 keeps the client's default.
    void SetTimeout(double seconds) { m_timeout = seconds; }
    double timeout() const { return m_timeout; }
    void SetCompletion(HttpCompletion completion) { m_completion = std::move(completion); }

    // Hands the request to the worker; throws std::logic_error when it was
    // sent already. Needs a running engine (completions go to its frame).
    void Send();
    // Ends a sent request without a response; its completion still runs once.
    // Nothing happens for a request that is done or was never sent.
    void Abort();

    // The URL actually requested (the form appended for a GET).
    std::string EffectiveUrl() const;
    // The form as one x-www-form-urlencoded text.
    std::string EncodedForm() const;

private:
    friend class HttpClient;
    HttpRequest(HttpMethod method, std::string url, HttpCompletion completion);

    HttpMethod m_method;
    std::string m_url;
    HttpCompletion m_completion;
    std::vector<std::pair<std::string, std::string>> m_headers;
    std::string m_body;
    std::vector<std::pair<std::string, std::string>> m_form;
    bool m_hasForm = false;
    bool m_useCache = true;
    bool m_noProxy = false;
    double m_timeout = 0;
    State m_state = State::Unsent;
    std::string m_error;             // written by the worker before the completion is posted
    std::atomic<bool> m_abort{false};
};

struct HttpClientSettings {
    double connectTimeout = 10;  // seconds
    double timeout = 30;         // seconds for a whole transfer
    long maxRedirects = 5;
    std::string caFile;          // empty: the system store
    std::size_t cacheEntries = 256;
    std::size_t cacheMaxBody = 4 * 1024 * 1024;  // larger bodies are not cached
    // A larger response body ends the request without a response (its
    // errorText and a log line name the limit); the body is never held whole.
    std::uint64_t maxResponseBytes = kDefaultMaxResponseBytes;
    static constexpr std::uint64_t kDefaultMaxResponseBytes = 256ull * 1024 * 1024;
};

// The process-wide client. Its worker thread starts with the first request.
class HttpClient {
public:
    static HttpClient& Instance();
    ~HttpClient();

    // Applies to requests sent afterwards.
    void Configure(HttpClientSettings settings);
    HttpClientSettings settings() const;
    void ClearCache();
    std::size_t cacheSize() const;
    // Requests sent and not yet completed on the main thread.
    std::size_t inFlight() const { return m_inFlight.load(); }

private:
    friend class HttpRequest;
    struct Impl;
    HttpClient();
    void Submit(std::shared_ptr<HttpRequest> request);
    void Wake();
    std::unique_ptr<Impl> m_impl;
    std::atomic<std::size_t> m_inFlight{0};
};

}  // namespace ardel::engine
