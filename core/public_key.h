#pragma once
// The RSA public key the native side sends in its key message. The request
// crypto (net/) owns the key; the platform bridge hands keys over through
// this hook, since the two folders may not include each other. The net side
// installs its answer at registration (ardel::RegisterClasses); main thread.
#include <functional>
#include <string_view>

namespace ardel::core {

using PublicKeyInstaller = std::function<void(std::string_view pemPublicKey)>;

// Replaces the installer (an empty function removes it).
void SetPublicKeyInstaller(PublicKeyInstaller installer);

// Installs the key through the installer, which throws for a key it refuses
// (the previous key stays). Throws std::logic_error when none is installed.
void InstallPublicKey(std::string_view pemPublicKey);

}  // namespace ardel::core
