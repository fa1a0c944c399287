/*
 * Carries WebSocket events to script callbacks through a locked queue and sends outgoing bytes the
 * other way. Open ties a new client's handlers to the queue that is current at that moment, Append
 * fills it, and Update empties it and calls the matching callback. Reset installs a fresh queue,
 * which cuts off events of earlier connections and tells a drain in progress to stop. The Send
 * overloads that build a message end in SendRaw. NetWebSocket forwards its calls through a handle
 * and drops them once the handle yields null.
 */
#include "net/net_websocket_comp.h"

#include <chrono>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "engine/scene/component_registry.h"
#include "engine/scene/engine.h"
#include "engine/base/log.h"
#include "net/net_helper.h"
#include "core/common.h"

namespace ardel {

using Type = NetWebSocketComp::NetEventMessage::Type;

NetWebSocketComp::~NetWebSocketComp() {
    // Destroyed without its destruction step (it never woke): still let the
    // connection go.
    if (m_webSocket) m_webSocket->Close();
}

NetWebSocketComp* NetWebSocketComp::CreateSocket() {
    if (auto* old = m_instance.get()) {
        engine::Engine::Current().DestroyImmediate(old);
    }
    // Cleared before the new node is added, so that if the cast below fails and throws, instance()
    // returns null and not the destroyed component.
    m_instance = nullptr;
    auto* comp = dynamic_cast<NetWebSocketComp*>(Common::AddArdelNode("NetWebSocketComp", "NetWebSocketComp"));
    if (!comp) throw std::runtime_error("the NetWebSocketComp node holds no NetWebSocketComp");
    m_instance = comp;
    comp->Reset();
    return comp;
}

// The queue is replaced first and the connection closed last: an event the client raises while
// closing goes to the old queue, which nobody drains any more, and finds no callback. The pause
// flag keeps its value.
void NetWebSocketComp::Reset() {
    m_queue.store(std::make_shared<MsgQueue>());
    m_onOpen = nullptr;
    m_onClose = nullptr;
    m_onError = nullptr;
    m_onMessage = nullptr;
    m_onData = nullptr;
    Close();
}

void NetWebSocketComp::OnDestroy() {
    Reset();
    // The handle may already name a newer component, which the end of an older one must not clear.
    if (m_instance == this) m_instance = nullptr;
}

void NetWebSocketComp::Open(const std::string& url) {
    if (m_webSocket && m_webSocket->IsOpen()) return;
    auto ws = engine::WebSocketClient::Create(url);  // a bad URL throws before anything changes
    // The handlers capture this shared queue and not the component, so an event that arrives after
    // the component is gone still writes to live memory.
    auto queue = m_queue.load();
    ws->onOpen = [queue] { Append(queue, NetEventMessage(Type::onOpen, std::string(), std::nullopt)); };
    ws->onMessage = [queue](std::string message) {
        Append(queue, NetEventMessage(Type::onMessage, std::move(message), std::nullopt));
    };
    // The two-argument constructor puts the bytes in data and leaves msg absent; the text events
    // use the three-argument one, which fills msg. Update reads the field that fits the type.
    ws->onData = [queue](std::string data) { Append(queue, NetEventMessage(Type::onData, std::move(data))); };
    ws->onClose = [queue](std::uint16_t, std::string message) {
        Append(queue, NetEventMessage(Type::onClose, std::move(message), std::nullopt));
    };
    ws->onError = [queue](std::string reason) {
        LogError(reason);
        Append(queue, NetEventMessage(Type::onError, std::move(reason), std::nullopt));
    };
    ws->SetPingInterval(std::chrono::milliseconds(kPingIntervalMs));
    // Handlers and ping interval are set before this, so an event raised during the call already
    // reaches the queue. The member is assigned only afterwards: if Connect throws, the previous
    // connection stays in place.
    ws->Connect();
    // A connection that is still connecting, or was closed by the server, is
    // replaced without a close; its events still arrive here.
    m_webSocket = std::move(ws);
}

// Unlike Reset, this keeps the queue and the callbacks, so events already queued are still
// delivered by later updates. Dropping the pointer makes later sends do nothing and lets Open
// connect again.
void NetWebSocketComp::Close() {
    if (!m_webSocket) return;
    m_webSocket->Close();
    m_webSocket.reset();
}

void NetWebSocketComp::SendRaw(std::string bytes) {
    // Without a connection the bytes are dropped silently. Whether the connection is open yet is
    // not checked here.
    if (!m_webSocket) return;
    m_webSocket->Send(std::move(bytes), true);
}

void NetWebSocketComp::Send(std::int32_t msgId, std::optional<std::string_view> data) {
    // Checked before the connection, so a caller's mistake shows even while disconnected. Empty
    // data is not absent and passes.
    if (!data) throw std::invalid_argument("data is absent");
    if (!m_webSocket) return;
    SendRaw(NetHelper::PackMessage(data, msgId));
}

void NetWebSocketComp::Send(std::optional<std::string_view> head, std::optional<std::string_view> data) {
    if (!head) throw std::invalid_argument("head is absent");
    if (!data) throw std::invalid_argument("data is absent");
    if (!m_webSocket) return;
    // The buffer starts as zeros, so a short head is padded. With 10 bytes of data the message has
    // 14: a 2-byte head fills bytes 0 and 1, bytes 2 and 3 stay zero, and the data begins at byte
    // 4.
    std::string message(data->size() + 4, '\0');
    if (head->size() > message.size()) {
        throw std::invalid_argument("head is longer than the message (" + std::to_string(head->size()) + " > " +
                                    std::to_string(message.size()) + " bytes)");
    }
    std::memcpy(message.data(), head->data(), head->size());
    if (!data->empty()) std::memcpy(message.data() + 4, data->data(), data->size());
    SendRaw(std::move(message));
}

void NetWebSocketComp::Send(std::string_view data) { SendRaw(std::string(data)); }

// Static, with the queue passed in, so that a client handler needs no component to call it.
void NetWebSocketComp::Append(const std::shared_ptr<MsgQueue>& queue, NetEventMessage message) {
    std::lock_guard guard(queue->m_msgQueueLock);
    queue->m_msgQueue.push_back(std::move(message));
}

void NetWebSocketComp::LogError(const std::string& reason) {
    engine::Log::Info("=========================OnWebSocketClientError :" + reason);
}

// This handler and its siblings below look up the queue when the event arrives, whereas the
// handlers installed by Open keep the one they were given. After a reset, an event coming in here
// therefore lands in the new queue.
void NetWebSocketComp::OnWebSocketClientOpen(engine::WebSocketClient*) {
    Append(m_queue.load(), NetEventMessage(Type::onOpen, std::string(), std::nullopt));
}

void NetWebSocketComp::OnWebSocketClientReceiveMessage(engine::WebSocketClient*, std::string message) {
    Append(m_queue.load(), NetEventMessage(Type::onMessage, std::move(message), std::nullopt));
}

void NetWebSocketComp::OnWebSocketClientReceiveData(engine::WebSocketClient*, std::string data) {
    Append(m_queue.load(), NetEventMessage(Type::onData, std::move(data)));
}

void NetWebSocketComp::OnWebSocketClientClose(engine::WebSocketClient*, std::uint16_t, std::string message) {
    Append(m_queue.load(), NetEventMessage(Type::onClose, std::move(message), std::nullopt));
}

void NetWebSocketComp::OnWebSocketClientError(engine::WebSocketClient*, std::string reason) {
    LogError(reason);
    Append(m_queue.load(), NetEventMessage(Type::onError, std::move(reason), std::nullopt));
}

void NetWebSocketComp::OnWebSocketClientErrorDesc(engine::WebSocketClient*, const std::string& reason) {
    engine::Log::Info("=========================-------------------OnWebSocketClientErrorDesc :" + reason);
}

// Counts only what is waiting: events that a running Update has taken into its batch are not
// included, so a callback sees just the ones that arrived since.
std::size_t NetWebSocketComp::queued() const {
    auto queue = m_queue.load();
    std::lock_guard guard(queue->m_msgQueueLock);
    return queue->m_msgQueue.size();
}

void NetWebSocketComp::Update() {
    // While paused nothing is taken, and events pile up in the queue until a later update.
    if (m_isPause) return;
    auto queue = m_queue.load();
    // This frame delivers what was queued before the drain starts. The lock
    // is held only to take it: callbacks run without it, so the client's
    // thread never waits for script code, and a callback may queue events,
    // send, close or exit the process without waiting for that thread.
    std::deque<NetEventMessage> batch;
    {
        std::lock_guard guard(queue->m_msgQueueLock);
        batch.swap(queue->m_msgQueue);
    }
    // What a pause or a failing callback leaves undelivered goes back to the
    // head of the queue, ahead of what arrived meanwhile. A callback that
    // reset or destroyed this component has discarded the old queue with it.
    auto giveBack = [&] {
        if (batch.empty() || m_queue.load() != queue || destroyed()) return;
        std::lock_guard guard(queue->m_msgQueueLock);
        // If C is left in the batch and D and E arrived meanwhile, this builds C, D, E in the
        // batch, and the swap makes that the queue.
        std::move(queue->m_msgQueue.begin(), queue->m_msgQueue.end(), std::back_inserter(batch));
        queue->m_msgQueue.swap(batch);
    };
    try {
        // The pause flag is read again before each event, so a callback that pauses stops the
        // delivery right after itself.
        while (!batch.empty() && !m_isPause) {
            // The event leaves the batch before its callback runs. If the callback throws, the
            // event is not delivered a second time, and the next update goes on with the one
            // behind it.
            NetEventMessage event = std::move(batch.front());
            batch.pop_front();
            // A copy: the callback may replace itself, or reset this component.
            switch (event.type) {
                case Type::onOpen:
                    // With no callback set, the event is used up without effect; it does not wait
                    // for one to be set later.
                    if (auto cb = m_onOpen) cb(event.msg.value_or(std::string()));
                    break;
                case Type::onClose:
                    if (auto cb = m_onClose) cb(event.msg.value_or(std::string()));
                    break;
                case Type::onError:
                    if (auto cb = m_onError) cb(event.msg.value_or(std::string()));
                    break;
                case Type::onMessage:
                    if (auto cb = m_onMessage) cb(event.msg.value_or(std::string()));
                    break;
                case Type::onData:
                    if (auto cb = m_onData) cb(event.data.value_or(std::string()));
                    break;
            }
            // After a reset or destruction inside the callback, the rest of the batch belongs to
            // the old connection and is discarded with it.
            if (m_queue.load() != queue || destroyed()) return;
        }
    } catch (...) {
        giveBack();
        throw;
    }
    giveBack();
}

// ---------------------------------------------------------------- NetWebSocket

NetWebSocket::NetWebSocket() : m_webSocket(NetWebSocketComp::CreateSocket()) {}

bool NetWebSocket::Pause() const {
    auto* c = m_webSocket.get();
    // Reads as not paused once the component is gone.
    return c && c->Pause();
}
void NetWebSocket::Pause(bool pause) {
    if (auto* c = m_webSocket.get()) c->Pause(pause);
}
void NetWebSocket::Open(const std::string& url) {
    if (auto* c = m_webSocket.get()) c->Open(url);
}
void NetWebSocket::Close() {
    if (auto* c = m_webSocket.get()) c->Close();
}
void NetWebSocket::Send(std::int32_t msgId, std::optional<std::string_view> data) {
    // Repeated from the component so that absent data throws even when there is no component left
    // to check it.
    if (!data) throw std::invalid_argument("data is absent");
    if (auto* c = m_webSocket.get()) c->Send(msgId, data);
}
void NetWebSocket::Send(std::optional<std::string_view> head, std::optional<std::string_view> data) {
    if (!head) throw std::invalid_argument("head is absent");
    if (!data) throw std::invalid_argument("data is absent");
    if (auto* c = m_webSocket.get()) c->Send(head, data);
}
void NetWebSocket::Send(std::string_view data) {
    if (auto* c = m_webSocket.get()) c->Send(data);
}
void NetWebSocket::OnOpen(NetTextCallback callback) {
    if (auto* c = m_webSocket.get()) c->OnOpen(std::move(callback));
}
void NetWebSocket::OnClose(NetTextCallback callback) {
    if (auto* c = m_webSocket.get()) c->OnClose(std::move(callback));
}
void NetWebSocket::OnError(NetTextCallback callback) {
    if (auto* c = m_webSocket.get()) c->OnError(std::move(callback));
}
void NetWebSocket::OnMessage(NetTextCallback callback) {
    if (auto* c = m_webSocket.get()) c->OnMessage(std::move(callback));
}
void NetWebSocket::OnData(NetDataCallback callback) {
    if (auto* c = m_webSocket.get()) c->OnData(std::move(callback));
}

}  // namespace ardel
