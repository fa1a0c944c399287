#include "platform/native/platform_response.h"

#include <stdexcept>
#include <string_view>

#include "core/public_key.h"

namespace ardel {

void PlatformResponse::OnMessage(const std::optional<std::string>& msg) {
    if (m_onMessage) {
        // A copy: the callback may replace itself.
        MessageCallback callback = m_onMessage;
        callback(msg);
    }
    if (!msg) throw std::invalid_argument("PlatformResponse.OnMessage: the message is absent");
    const std::string& text = *msg;
    const auto colon = text.find(':');
    if (text.find("WhoAMI") == std::string::npos || colon == std::string::npos) return;
    // The second piece of the text split at every ":".
    const auto next = text.find(':', colon + 1);
    const std::string_view key = std::string_view(text).substr(colon + 1, next == std::string::npos ? std::string::npos
                                                                                                   : next - colon - 1);
    core::InstallPublicKey(key);
}

}  // namespace ardel
