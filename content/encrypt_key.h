#pragma once
// The script key of the content being run: Encrypt reads it from the
// built-in UI object "Config/hi" (core/config_text.h) on first use.
#include "core/config_text.h"

namespace ardel {

// Makes Encrypt read its key from the built-in resources on first use.
void InstallBuiltInKeyProvider();

}  // namespace ardel
