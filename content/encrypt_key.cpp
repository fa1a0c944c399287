#include "content/encrypt_key.h"

#include "content/encrypt.h"

namespace ardel {

void InstallBuiltInKeyProvider() { Encrypt::SetKeyProvider(&KeyFromBuiltInResources); }

}  // namespace ardel
