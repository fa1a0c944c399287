#pragma once
// The luacheck configuration of a content folder written by `ardel new`: the
// CS names of this build (as `ardel api stubs` writes them) and the
// bootstrap's globals.
#include <string>

namespace ardel::app {

std::string LuacheckConfigWithBootstrap();

}  // namespace ardel::app
