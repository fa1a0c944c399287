// ardel lua FILE | -e CODE: runs Lua in a fresh environment with every module
// and binding, then optionally ticks frames so callbacks and tasks run.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/command.h"
#include "app/content.h"
#include "bridge/lua_env.h"
#include "bridge/modules.h"
#include "content/encrypt_key.h"
#include "content/res_manager.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "script/common.h"
#include "script/cs_lua_bridge.h"

namespace ardel::app {
namespace {

struct LuaOptions {
    std::string file;
    std::string code;
    std::string content;
    std::string dataDir;
    long frames = 0;
};

int RunLua(const LuaOptions& opt) {
    if (opt.file.empty() == opt.code.empty()) throw UsageError("give a Lua FILE or -e CODE (one of them)");
    std::string chunk, chunkName;
    if (!opt.file.empty()) {
        std::ifstream in(opt.file, std::ios::binary);
        if (!in) throw UsageError("cannot read Lua file '" + opt.file + "'");
        std::stringstream ss;
        ss << in.rdbuf();
        chunk = ss.str();
        chunkName = "@" + opt.file;
    } else {
        chunk = opt.code;
        chunkName = "=(command line)";
    }

    engine::Engine engine(std::make_unique<engine::FixedClock>(1.0 / 60.0));
    std::unique_ptr<lua::LuaEnv> ownEnv;
    lua::LuaEnv* env = nullptr;
    if (!opt.content.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(opt.content, ec)) {
            throw UsageError("content folder '" + opt.content + "' does not exist");
        }
        engine::Application::SetContentPath(opt.content);
        if (!opt.dataDir.empty()) engine::Application::SetPersistentDataPath(opt.dataDir);
        InstallBuiltInKeyProvider();
        engine.CreateObject(std::string(Common::kRootName));
        CSLuaBridge::Init();  // boots from the content's bootstrap script
        env = CSLuaBridge::luaEnv();
    } else {
        if (!opt.dataDir.empty()) engine::Application::SetPersistentDataPath(opt.dataDir);
        engine.CreateObject(std::string(Common::kRootName));
        ownEnv = std::make_unique<lua::LuaEnv>();
        lua::AddNativeModules(*ownEnv);
        env = ownEnv.get();
    }

    int code = 0;
    try {
        env->Load(chunk, chunkName).Call();
    } catch (const lua::LuaError& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "ardel: %s\n%s\n", e.what(), e.stackTrace().c_str());
        code = 1;
    }
    if (code == 0) {
        for (long i = 0; i < opt.frames; ++i) engine.Tick();
    }
    std::fflush(stdout);
    return code;
}

const Command kLua(20, [](CLI::App& cli) {
    auto opt = std::make_shared<LuaOptions>();
    auto* sub = cli.add_subcommand("lua", "Run a Lua file (or -e CODE) with every module and binding");
    sub->add_option("file", opt->file, "Lua file to run");
    sub->add_option("-e", opt->code, "Lua code to run instead of a file");
    sub->add_option("--content", opt->content,
                    "Content folder: the environment boots from its bootstrap script (engine.LuaCSBridge)");
    sub->add_option("--data", opt->dataDir, "Persistent data folder (hot-update scripts live under upd/)");
    sub->add_option("--frames", opt->frames, "After the chunk has run, tick N frames so callbacks and frame tasks run")
        ->check(CLI::NonNegativeNumber);
    sub->footer(
        "Without --content the environment has every module and binding, no bootstrap, and an empty scene "
        "root \"Ardel\". A Lua error prints its traceback and exits 1; os.exit(code) ends the run early.");
    return [opt] { return RunLua(*opt); };
});

}  // namespace
}  // namespace ardel::app
