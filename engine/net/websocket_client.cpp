#include "engine/net/websocket_client.h"

#include <openssl/crypto.h>
#include <openssl/ssl.h>

#include <atomic>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace ardel::engine {

namespace beast = boost::beast;
namespace asio = boost::asio;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

std::mutex g_settingsLock;  // guards g_settings
WebSocketSettings g_settings;

// The one I/O thread every connection runs on. Connections hold it, so it
// stops only after the last of them is gone.
class IoThread {
public:
    IoThread()
        : m_io(std::make_unique<asio::io_context>()),
          m_work(asio::make_work_guard(*m_io)),
          m_stopped(m_stoppedPromise->get_future()),
          m_thread([io = m_io.get(), stopped = m_stoppedPromise] {
              io->run();
              OPENSSL_thread_stop();  // this thread's TLS random state
              stopped->set_value();
          }) {}
    ~IoThread() {
        m_work.reset();
        m_io->stop();
        if (!m_thread.joinable()) return;
        if (m_thread.get_id() == std::this_thread::get_id()) {
            // The last connection let go on the I/O thread itself (at exit):
            // run() is still on this stack, so the context must outlive us.
            Abandon();
        } else {
            m_thread.join();
        }
    }
    asio::io_context& io() { return *m_io; }

    static std::shared_ptr<IoThread> Get() {
        static std::mutex lock;  // guards instance
        // Kept for the whole process and stopped at exit, so the thread never
        // runs on while static objects are torn down and its TLS state is
        // released; connections still open at exit stay parked in the
        // stopped context.
        static auto* instance = new std::shared_ptr<IoThread>();
        std::lock_guard guard(lock);
        if (!*instance) {
            // OpenSSL cleans up in an exit handler of its own: registered
            // first, it runs after ours, once the thread is done with TLS.
            OPENSSL_init_ssl(0, nullptr);
            *instance = std::make_shared<IoThread>();
            std::atexit([] {
                std::lock_guard g(lock);
                if (*instance) (*instance)->Shutdown();
            });
        }
        return *instance;
    }

    // At exit, from whichever thread calls exit: a script callback on the
    // main thread, say. The I/O thread is only waited for a bounded time: the
    // exiting thread may hold what it waits for, and a process that is
    // ending must not hang on it.
    void Shutdown() {
        m_work.reset();
        m_io->stop();
        if (!m_thread.joinable() || m_thread.get_id() == std::this_thread::get_id()) return;
        if (m_stopped.wait_for(kExitWait) == std::future_status::ready) {
            m_thread.join();
        } else {
            // Straight to stderr: the log's sink may be gone by now.
            std::fputs("ardel: the WebSocket I/O thread did not stop at exit; left running\n", stderr);
            Abandon();
        }
    }

    static constexpr std::chrono::seconds kExitWait{3};

private:
    // Leaves the thread running in a context that is never freed.
    void Abandon() {
        m_thread.detach();
        (void)m_io.release();
    }

    std::unique_ptr<asio::io_context> m_io;
    asio::executor_work_guard<asio::io_context::executor_type> m_work;
    std::shared_ptr<std::promise<void>> m_stoppedPromise = std::make_shared<std::promise<void>>();
    std::future<void> m_stopped;
    std::thread m_thread;
};

// The TCP stream under every connection. Its teardown closes the socket at
// once: the stream's own waits for the server to end the TCP connection,
// and a server that sent its close frame (or a frame that fails the
// connection) and then keeps the socket open would hold the close or the
// error back until a timer ran out. The close frames have been exchanged
// (or ours sent) by the time a teardown starts, so nothing is lost.
class TcpStream : public beast::tcp_stream {
public:
    using beast::tcp_stream::tcp_stream;
};

void CloseNow(TcpStream& stream) {
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream.socket().close(ignored);
}

template <class Handler>
void async_teardown(beast::role_type, TcpStream& stream, Handler&& handler) {
    CloseNow(stream);
    asio::post(stream.get_executor(), beast::bind_front_handler(std::forward<Handler>(handler), beast::error_code{}));
}

// Over TLS too: no wait for the server's close_notify after the WebSocket
// close handshake has said the connection is over.
template <class Handler>
void async_teardown(beast::role_type, beast::ssl_stream<TcpStream>& stream, Handler&& handler) {
    CloseNow(beast::get_lowest_layer(stream));
    asio::post(stream.get_executor(), beast::bind_front_handler(std::forward<Handler>(handler), beast::error_code{}));
}

bool IsIpLiteral(const std::string& host) {
    boost::system::error_code ec;
    asio::ip::make_address(host, ec);
    return !ec;
}

template <bool Secure>
class Session final : public WebSocketClient, public std::enable_shared_from_this<Session<Secure>> {
    using Tcp = TcpStream;
    using Ws = std::conditional_t<Secure, websocket::stream<beast::ssl_stream<Tcp>>, websocket::stream<Tcp>>;

public:
    Session(std::string url, WebSocketUrl parts, WebSocketSettings settings)
        : WebSocketClient(std::move(url)),
          m_thread(IoThread::Get()),
          m_parts(std::move(parts)),
          m_settings(std::move(settings)),
          m_resolver(m_thread->io()),
          m_pingTimer(m_thread->io()) {
        if constexpr (Secure) {
            m_ssl.emplace(asio::ssl::context::tls_client);
            m_ssl->set_verify_mode(asio::ssl::verify_peer);
            if (m_settings.caFile.empty()) {
                m_ssl->set_default_verify_paths();
            } else {
                m_ssl->load_verify_file(m_settings.caFile);
            }
            m_ws.emplace(m_thread->io(), *m_ssl);
        } else {
            m_ws.emplace(m_thread->io());
        }
    }

    State state() const override { return m_state.load(); }

    void SetPingInterval(std::chrono::milliseconds interval) override { m_pingMs = interval.count(); }

    void Connect() override {
        State expected = State::Created;
        if (!m_state.compare_exchange_strong(expected, State::Connecting)) return;
        asio::post(m_thread->io(), [self = this->shared_from_this()] { self->Resolve(); });
    }

    void Send(std::string bytes, bool binary) override {
        asio::post(m_thread->io(), [self = this->shared_from_this(), bytes = std::move(bytes), binary]() mutable {
            if (self->m_finished || self->m_closeRequested) return;
            self->m_outbox.emplace_back(std::move(bytes), binary);
            if (self->m_state == State::Open) self->Write();
        });
    }

    void Close(std::uint16_t code, std::string reason) override {
        asio::post(m_thread->io(), [self = this->shared_from_this(), code, reason = std::move(reason)]() mutable {
            self->DoClose(code, std::move(reason));
        });
    }

private:
    void Resolve() {
        if (m_closeRequested) return Finished(m_closeCode, m_closeReason);
        m_resolver.async_resolve(m_parts.host, m_parts.port,
                                 [self = this->shared_from_this()](beast::error_code ec, tcp::resolver::results_type r) {
                                     self->OnResolve(ec, std::move(r));
                                 });
    }

    void OnResolve(beast::error_code ec, tcp::resolver::results_type results) {
        if (ec) return Fail(ec, "resolve");
        auto& layer = beast::get_lowest_layer(*m_ws);
        layer.expires_after(m_settings.handshakeTimeout);
        layer.async_connect(results, [self = this->shared_from_this()](beast::error_code e, tcp::endpoint) {
            self->OnConnect(e);
        });
    }

    void OnConnect(beast::error_code ec) {
        if (ec) return Fail(ec, "connect");
        if constexpr (Secure) {
            auto& tls = m_ws->next_layer();
            if (!IsIpLiteral(m_parts.host) && !SSL_set_tlsext_host_name(tls.native_handle(), m_parts.host.c_str())) {
                return Fail(beast::error_code(static_cast<int>(::ERR_get_error()), asio::error::get_ssl_category()),
                            "tls");
            }
            tls.set_verify_callback(asio::ssl::host_name_verification(m_parts.host));
            tls.async_handshake(asio::ssl::stream_base::client,
                                [self = this->shared_from_this()](beast::error_code e) { self->OnTls(e); });
        } else {
            OnTls({});
        }
    }

    void OnTls(beast::error_code ec) {
        if (ec) return Fail(ec, "tls handshake");
        beast::get_lowest_layer(*m_ws).expires_never();
        websocket::stream_base::timeout t{};
        t.handshake_timeout = m_settings.handshakeTimeout;
        t.idle_timeout = websocket::stream_base::none();
        t.keep_alive_pings = false;  // our own timer sends them
        m_ws->set_option(t);
        m_ws->set_option(websocket::stream_base::decorator(
            [](websocket::request_type& req) { req.set(beast::http::field::user_agent, "ardel"); }));
        std::string host = m_parts.host.find(':') != std::string::npos ? "[" + m_parts.host + "]" : m_parts.host;
        bool defaultPort = m_parts.port == (Secure ? "443" : "80");
        if (!defaultPort) host += ":" + m_parts.port;
        m_ws->async_handshake(host, m_parts.target,
                              [self = this->shared_from_this()](beast::error_code e) { self->OnHandshake(e); });
    }

    void OnHandshake(beast::error_code ec) {
        if (ec) return Fail(ec, "websocket handshake");
        if (m_closeRequested) {
            // Asked to close while connecting: finish the handshake politely.
            m_state = State::Closing;
            return StartClose();
        }
        m_state = State::Open;
        // From now on the timeout bounds the close handshake: a close from
        // either side ends within it even when the other side goes silent.
        websocket::stream_base::timeout t{};
        t.handshake_timeout = m_settings.closeTimeout;
        t.idle_timeout = websocket::stream_base::none();
        t.keep_alive_pings = false;
        m_ws->set_option(t);
        if (onOpen) onOpen();
        ArmPing();
        Read();
        Write();
    }

    void Read() {
        m_ws->async_read(m_buffer, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
            self->OnRead(ec);
        });
    }

    void OnRead(beast::error_code ec) {
        if (ec == websocket::error::closed) {
            const auto& r = m_ws->reason();
            return Finished(static_cast<std::uint16_t>(r.code), std::string(r.reason.c_str(), r.reason.size()));
        }
        if (ec) return Fail(ec, "read");
        std::string bytes = beast::buffers_to_string(m_buffer.data());
        m_buffer.consume(m_buffer.size());
        if (m_ws->got_text()) {
            if (onMessage) onMessage(std::move(bytes));
        } else if (onData) {
            onData(std::move(bytes));
        }
        if (!m_finished) Read();
    }

    // Writes the outbox in order, one message at a time. The front message
    // is the buffer on the wire, so it leaves the outbox only in the write's
    // completion. A close asked for meanwhile waits for the last message.
    void Write() {
        if (m_writing || m_finished || m_closeStarted) return;
        State s = m_state;
        if (s != State::Open && s != State::Closing) return;
        if (m_outbox.empty()) {
            if (m_closeRequested) StartClose();
            return;
        }
        m_writing = true;
        m_ws->binary(m_outbox.front().second);
        m_ws->async_write(asio::buffer(m_outbox.front().first),
                          [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                              self->m_writing = false;
                              if (ec) return self->Fail(ec, "write");
                              self->m_outbox.pop_front();
                              self->Write();
                          });
    }

    void ArmPing() {
        long ms = m_pingMs.load();
        if (ms <= 0) return;
        m_pingTimer.expires_after(std::chrono::milliseconds(ms));
        m_pingTimer.async_wait([self = this->shared_from_this()](beast::error_code ec) {
            if (ec || self->m_state != State::Open) return;
            if (!self->m_pinging) {
                self->m_pinging = true;
                self->m_ws->async_ping({}, [self](beast::error_code) { self->m_pinging = false; });
            }
            self->ArmPing();
        });
    }

    void DoClose(std::uint16_t code, std::string reason) {
        if (m_finished || m_closeRequested) return;
        m_closeRequested = true;
        m_closeCode = code;
        m_closeReason = std::move(reason);
        State s = m_state;
        if (s == State::Open) {
            // The messages sent before the close go out first, whole; Write
            // starts the close handshake after the last of them.
            m_state = State::Closing;
            m_pingTimer.cancel();
            Write();
        } else if (s == State::Connecting) {
            // Abandon the attempt and what was queued for it (nothing of it
            // has been written); the step that fails reports the close.
            m_outbox.clear();
            m_resolver.cancel();
            beast::get_lowest_layer(*m_ws).cancel();
        } else if (s == State::Created) {
            m_state = State::Closed;
            m_finished = true;
        }
    }

    void StartClose() {
        if (m_closeStarted) return;
        m_closeStarted = true;
        // A pending read also completes with "closed"; whichever comes first reports.
        websocket::close_reason why(m_closeCode);
        // A close frame carries at most 123 bytes of reason.
        why.reason.assign(m_closeReason.data(), std::min<std::size_t>(m_closeReason.size(), why.reason.max_size()));
        m_ws->async_close(why,
                          [self = this->shared_from_this()](beast::error_code ec) {
                              if (ec) return self->Fail(ec, "close");
                              const auto& r = self->m_ws->reason();
                              self->Finished(static_cast<std::uint16_t>(r.code),
                                             std::string(r.reason.c_str(), r.reason.size()));
                          });
    }

    void Fail(beast::error_code ec, const char* what) {
        if (m_finished) return;
        if (m_closeRequested && (ec == asio::error::operation_aborted || m_state == State::Connecting)) {
            return Finished(m_closeCode, m_closeReason);
        }
        m_finished = true;
        m_state = State::Closed;
        m_pingTimer.cancel();
        beast::error_code ignored;
        beast::get_lowest_layer(*m_ws).socket().close(ignored);
        if (onError) onError(std::string(what) + ": " + ec.message());
    }

    void Finished(std::uint16_t code, std::string reason) {
        if (m_finished) return;
        m_finished = true;
        m_state = State::Closed;
        m_pingTimer.cancel();
        beast::error_code ignored;
        beast::get_lowest_layer(*m_ws).socket().close(ignored);
        if (onClose) onClose(code, std::move(reason));
    }

    std::shared_ptr<IoThread> m_thread;
    WebSocketUrl m_parts;
    WebSocketSettings m_settings;
    std::optional<asio::ssl::context> m_ssl;
    std::optional<Ws> m_ws;
    tcp::resolver m_resolver;
    asio::steady_timer m_pingTimer;
    beast::flat_buffer m_buffer;
    std::atomic<State> m_state{State::Created};
    std::atomic<long> m_pingMs{0};
    // I/O thread only
    std::deque<std::pair<std::string, bool>> m_outbox;
    bool m_writing = false;
    bool m_pinging = false;
    bool m_finished = false;
    bool m_closeRequested = false;
    bool m_closeStarted = false;  // the close frame is on its way
    std::uint16_t m_closeCode = 1000;
    std::string m_closeReason;
};

}  // namespace

WebSocketUrl ParseWebSocketUrl(std::string_view url) {
    auto bad = [&](const char* why) {
        return std::invalid_argument(std::string("invalid WebSocket URL (") + why + "): " + std::string(url));
    };
    auto colon = url.find("://");
    if (colon == std::string_view::npos) throw bad("no scheme");
    std::string scheme(url.substr(0, colon));
    for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    WebSocketUrl out;
    if (scheme == "ws") {
        out.secure = false;
    } else if (scheme == "wss") {
        out.secure = true;
    } else {
        throw bad("scheme is not ws or wss");
    }
    std::string_view rest = url.substr(colon + 3);
    for (char c : rest) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) throw bad("space or control character");
    }
    std::size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    std::string_view tail = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
    std::string_view portText;
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos) throw bad("unclosed IPv6 address");
        out.host = std::string(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') throw bad("junk after the host");
            portText = after.substr(1);
        }
    } else {
        auto c = authority.find(':');
        out.host = std::string(authority.substr(0, c));
        if (c != std::string_view::npos) portText = authority.substr(c + 1);
    }
    if (out.host.empty()) throw bad("no host");
    if (!portText.empty()) {
        if (portText.size() > 5) throw bad("bad port");
        long port = 0;
        for (char c : portText) {
            if (!std::isdigit(static_cast<unsigned char>(c))) throw bad("bad port");
            port = port * 10 + (c - '0');
        }
        if (port < 1 || port > 65535) throw bad("bad port");
        out.port = std::to_string(port);
    } else {
        out.port = out.secure ? "443" : "80";
    }
    if (auto hash = tail.find('#'); hash != std::string_view::npos) tail = tail.substr(0, hash);
    out.target = tail.empty() ? "/" : std::string(tail);
    if (out.target.front() == '?') out.target.insert(out.target.begin(), '/');
    return out;
}

std::shared_ptr<WebSocketClient> WebSocketClient::Create(std::string url) {
    WebSocketUrl parts = ParseWebSocketUrl(url);
    WebSocketSettings s = settings();
    if (parts.secure) return std::make_shared<Session<true>>(std::move(url), std::move(parts), std::move(s));
    return std::make_shared<Session<false>>(std::move(url), std::move(parts), std::move(s));
}

void WebSocketClient::Configure(WebSocketSettings s) {
    std::lock_guard guard(g_settingsLock);
    g_settings = std::move(s);
}

WebSocketSettings WebSocketClient::settings() {
    std::lock_guard guard(g_settingsLock);
    return g_settings;
}

}  // namespace ardel::engine
