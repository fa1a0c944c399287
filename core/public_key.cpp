#include "core/public_key.h"

#include <stdexcept>
#include <utility>

namespace ardel::core {

namespace {
PublicKeyInstaller& Installer() {
    static PublicKeyInstaller installer;
    return installer;
}
}  // namespace

void SetPublicKeyInstaller(PublicKeyInstaller installer) { Installer() = std::move(installer); }

void InstallPublicKey(std::string_view pemPublicKey) {
    if (!Installer()) throw std::logic_error("no public key installer (the request crypto is not registered)");
    PublicKeyInstaller installer = Installer();
    installer(pemPublicKey);
}

}  // namespace ardel::core
