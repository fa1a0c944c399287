#pragma once
// The platform's WebSocket client: Boost.Beast connections driven by one I/O
// thread of their own, ws and wss (TLS through OpenSSL, the server
// certificate verified against the system store or a CA file), text and
// binary messages, keep-alive pings from a timer of the client's own.
//
// Events are reported on the I/O thread, in this order of subscription:
// open, text message, binary message, closed (status code and message), error
// (reason). A connection reports closed or error once, never both. Set the
// handlers before Connect(); they are not guarded afterwards.
//
// A frame that breaks the protocol (text that is not UTF-8, a reserved
// opcode, ...) fails the connection at once: the close frame with the
// reason's code is sent, the socket closed and the error reported. The
// server's close frame is reported as soon as the reply is written; the
// socket is never kept open waiting for the server to end it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ardel::engine {

struct WebSocketSettings {
    std::string caFile;  // empty: the system store
    std::chrono::milliseconds handshakeTimeout{30000};
    // How long a close handshake may take once the connection was open (the
    // other side's close frame awaited); then the socket is closed anyway.
    std::chrono::milliseconds closeTimeout{5000};
};

class WebSocketClient {
public:
    enum class State { Created, Connecting, Open, Closing, Closed };

    std::function<void()> onOpen;
    std::function<void(std::string text)> onMessage;
    std::function<void(std::string data)> onData;
    std::function<void(std::uint16_t code, std::string reason)> onClose;
    std::function<void(std::string reason)> onError;

    // Throws std::invalid_argument for a URL that is not an absolute ws or wss URL.
    static std::shared_ptr<WebSocketClient> Create(std::string url);
    virtual ~WebSocketClient() = default;

    const std::string& url() const { return m_url; }
    virtual State state() const = 0;
    bool IsOpen() const { return state() == State::Open; }

    // 0 turns pings off; the timer starts when the connection opens.
    virtual void SetPingInterval(std::chrono::milliseconds interval) = 0;
    // Starts connecting and returns at once. Only the first call counts.
    virtual void Connect() = 0;
    // Queued and sent in call order; dropped unless the connection opens,
    // and dropped when sent after Close().
    virtual void Send(std::string bytes, bool binary = true) = 0;
    // Starts the close handshake once the messages sent before it are
    // written, each whole; abandons a connection still being made, with the
    // messages queued for it.
    virtual void Close(std::uint16_t code = 1000, std::string reason = {}) = 0;

    // Applies to connections created afterwards.
    static void Configure(WebSocketSettings settings);
    static WebSocketSettings settings();

protected:
    explicit WebSocketClient(std::string url) : m_url(std::move(url)) {}
    std::string m_url;
};

// A ws/wss URL taken apart.
struct WebSocketUrl {
    bool secure = false;
    std::string host;  // without brackets for IPv6
    std::string port;  // always set
    std::string target;  // "/path?query", at least "/"
};
// Throws std::invalid_argument when url is not an absolute ws or wss URL.
WebSocketUrl ParseWebSocketUrl(std::string_view url);

}  // namespace ardel::engine
