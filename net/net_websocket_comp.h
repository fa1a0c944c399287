#pragma once
// The script-facing WebSocket connection: one NetWebSocketComp on the root's
// "NetWebSocketComp" node. Client events are queued on the client's thread
// and handed to the callbacks, in arrival order, by the per-frame update on
// the main thread; the callbacks run outside the queue's lock. NetWebSocket
// is a plain object over the component.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/base/atomic_shared_ptr.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/net/websocket_client.h"

namespace ardel {

// Callbacks take a text (open, close, error, text message) or a byte buffer
// (binary message); both travel as std::string.
using NetTextCallback = std::function<void(const std::string&)>;
using NetDataCallback = std::function<void(const std::string&)>;

class NetWebSocketComp : public engine::Component {
public:
    struct NetEventMessage {
        enum class Type : std::int32_t { onOpen = 0, onClose = 1, onError = 2, onMessage = 3, onData = 4 };
        NetEventMessage(Type type_, std::optional<std::string> msg_, std::optional<std::string> data_)
            : type(type_), msg(std::move(msg_)), data(std::move(data_)) {}
        NetEventMessage(Type type_, std::optional<std::string> data_) : type(type_), data(std::move(data_)) {}
        Type type;
        std::optional<std::string> msg;
        std::optional<std::string> data;
    };

    // The events waiting for the next per-frame update, with the lock that
    // guards them. Each connection's handlers hold the queue they were
    // subscribed with, so a reset (which installs a new one) never pulls a
    // lock or a queue out from under a client thread.
    struct MsgQueue {
        std::mutex m_msgQueueLock;  // guards m_msgQueue
        std::deque<NetEventMessage> m_msgQueue;
    };

    ~NetWebSocketComp() override;

    // Replaces the single instance with a new, reset one (the old one is
    // destroyed at once) and returns it.
    static NetWebSocketComp* CreateSocket();
    static NetWebSocketComp* instance() { return m_instance.get(); }

    // Connects, unless a connection is open already. Throws
    // std::invalid_argument for a URL that is not an absolute ws or wss URL.
    void Open(const std::string& url);
    void Close();

    // The checksummed frame of data under msgId. Throws std::invalid_argument
    // for absent data.
    void Send(std::int32_t msgId, std::optional<std::string_view> data);
    // data behind a 4-byte head. Throws std::invalid_argument for an absent
    // head or data, or a head longer than the whole message.
    void Send(std::optional<std::string_view> head, std::optional<std::string_view> data);
    // data as it is.
    void Send(std::string_view data);

    void OnOpen(NetTextCallback callback) { m_onOpen = std::move(callback); }
    void OnClose(NetTextCallback callback) { m_onClose = std::move(callback); }
    void OnError(NetTextCallback callback) { m_onError = std::move(callback); }
    void OnMessage(NetTextCallback callback) { m_onMessage = std::move(callback); }
    void OnData(NetDataCallback callback) { m_onData = std::move(callback); }

    bool Pause() const { return m_isPause; }
    void Pause(bool pause) { m_isPause = pause; }

    // The client's handlers; any thread. Each appends one event.
    void OnWebSocketClientOpen(engine::WebSocketClient* ws);
    void OnWebSocketClientReceiveMessage(engine::WebSocketClient* ws, std::string message);
    void OnWebSocketClientReceiveData(engine::WebSocketClient* webSocket, std::string data);
    void OnWebSocketClientClose(engine::WebSocketClient* ws, std::uint16_t code, std::string message);
    void OnWebSocketClientError(engine::WebSocketClient* ws, std::string reason);
    // Logs only.
    void OnWebSocketClientErrorDesc(engine::WebSocketClient* webSocket, const std::string& reason);

    // The current connection (tests look at it).
    const std::shared_ptr<engine::WebSocketClient>& webSocket() const { return m_webSocket; }
    std::size_t queued() const;

    static constexpr int kPingIntervalMs = 4000;

protected:
    void Update() override;
    void OnDestroy() override;

private:
    void Reset();
    void SendRaw(std::string bytes);
    static void Append(const std::shared_ptr<MsgQueue>& queue, NetEventMessage message);
    static void LogError(const std::string& reason);

    bool m_isPause = false;
    std::shared_ptr<engine::WebSocketClient> m_webSocket;
    NetTextCallback m_onOpen;
    NetTextCallback m_onClose;
    NetTextCallback m_onError;
    NetTextCallback m_onMessage;
    NetDataCallback m_onData;
    engine::AtomicSharedPtr<MsgQueue> m_queue{std::make_shared<MsgQueue>()};
    static inline engine::Handle<NetWebSocketComp> m_instance;
};

// A plain object over the component; its constructor makes a new component
// (closing the previous one's connection). Once that component is replaced,
// its sends are ignored and its callbacks never fire again.
class NetWebSocket {
public:
    NetWebSocket();

    bool Pause() const;
    void Pause(bool pause);
    void Open(const std::string& url);
    void Close();
    void Send(std::int32_t msgId, std::optional<std::string_view> data);
    void Send(std::optional<std::string_view> head, std::optional<std::string_view> data);
    void Send(std::string_view data);
    void OnOpen(NetTextCallback callback);
    void OnClose(NetTextCallback callback);
    void OnError(NetTextCallback callback);
    void OnMessage(NetTextCallback callback);
    void OnData(NetDataCallback callback);

    NetWebSocketComp* component() const { return m_webSocket.get(); }

private:
    engine::Handle<NetWebSocketComp> m_webSocket;
};

void RegisterNetClasses();

}  // namespace ardel
