// The native side's key message reaches RSAHelper through core/public_key.h.
#include "core/public_key.h"
#include "net/crypto_helpers.h"

namespace ardel {

void RegisterPublicKeyHook() {
    core::SetPublicKeyInstaller([](std::string_view key) { RSAHelper::InitKey(key); });
}

}  // namespace ardel
