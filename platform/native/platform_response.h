#pragma once
// Receives the native side's text messages: the engine's message delivery
// calls OnMessage on the main thread for a message to this object's name
// with the method "OnMessage" (Java: ArdelPlayer.deliverMessage; the command
// line: ardel run --message). The script callback sees every message first;
// a key message ("WhoAMI" and a ":") then installs the RSA public key that
// follows the first ":".
#include <functional>
#include <optional>
#include <string>

#include "engine/scene/component.h"

namespace ardel {

class PlatformResponse : public engine::Component {
public:
    using MessageCallback = std::function<void(std::optional<std::string>)>;

    // Replaces the callback; an empty one clears it.
    void OnReceiveMessage(MessageCallback callback) { m_onMessage = std::move(callback); }
    // Throws std::invalid_argument for an absent message (after the callback
    // saw it), and the key installation's error for a key it refuses.
    void OnMessage(const std::optional<std::string>& msg);

    MessageCallback m_onMessage;
};

}  // namespace ardel
