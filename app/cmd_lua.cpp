// ardel lua FILE [ARGS...] | - | -e CODE, or an interactive prompt: runs Lua
// in a fresh environment with every module and binding, then optionally ticks
// frames (a count, or in real time) so callbacks and tasks run.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "app/command.h"
#include "app/content.h"
#include "app/native_options.h"
#include "app/decode_limit_options.h"
#include "app/frame_loop.h"
#include "bridge/lua_env.h"
#include "bridge/modules.h"
#include "content/encrypt_key.h"
#include "content/res_manager.h"
#include "engine/base/application.h"
#include "engine/scene/engine.h"
#include "engine/base/log.h"
#include "core/common.h"
#include "script/cs_lua_bridge.h"

namespace ardel::app {
namespace {

struct LuaOptions {
    std::string file;
    std::vector<std::string> code;  // each -e, in order
    std::string content;
    std::string dataDir;
    std::string frames;
    std::string timeout;
    bool realtime = false;
    bool strict = false;
    bool quiet = false;
    DecodeLimitOptions limits;
    std::string javaClassPath;
};

// The whole command line and where FILE is in it (0: no FILE), for the
// standalone lua's `arg` and `...`.
struct ScriptWords {
    std::vector<std::string> argv;
    std::size_t file = 0;
};
ScriptWords& Words() {
    static ScriptWords words;
    return words;
}

// Options of `ardel lua` that take a value in the next word.
bool TakesValue(const std::string& word) {
    for (const char* o :
         {"-e", "--content", "--data", "--frames", "--timeout", "--java-classpath"}) {
        if (word == o) return true;
    }
    return IsDecodeLimitOption(word);
}

int MessageHandler(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    if (!message) {
        // A non-string error value: its __tostring, or its type.
        if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) return 1;
        message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    luaL_traceback(L, L, message, 1);
    return 1;
}

// Calls the function below `nargs` arguments on the stack; on an error
// prints it with its traceback ("ardel: " first when `prefixed`).
// Leaves the results on the stack and returns true, or returns false.
bool Call(lua_State* L, int nargs, bool prefixed) {
    int base = lua_gettop(L) - nargs;
    lua_pushcfunction(L, &MessageHandler);
    lua_insert(L, base);
    int status = lua_pcall(L, nargs, LUA_MULTRET, base);
    lua_remove(L, base);
    if (status == 0) return true;
    std::fflush(stdout);
    const char* message = lua_tostring(L, -1);
    std::fprintf(stderr, "%s%s\n", prefixed ? "ardel: " : "", message ? message : "(error)");
    lua_pop(L, 1);
    return false;
}

// The standalone lua's `arg`: FILE at 0, the words after it from 1, the
// words before it at negative indices (without FILE, the program at 0 and
// everything after it from 1).
void SetArgTable(lua_State* L) {
    const auto& words = Words();
    lua_createtable(L, static_cast<int>(words.argv.size() - words.file), static_cast<int>(words.file) + 1);
    for (std::size_t k = 0; k < words.argv.size(); ++k) {
        lua_pushstring(L, words.argv[k].c_str());
        lua_rawseti(L, -2, static_cast<int>(k) - static_cast<int>(words.file));
    }
    lua_setglobal(L, "arg");
}

// The words after FILE.
std::vector<std::string> ScriptArguments() {
    const auto& words = Words();
    if (words.file == 0) return {};
    return {words.argv.begin() + static_cast<std::ptrdiff_t>(words.file) + 1, words.argv.end()};
}

bool IsIncomplete(lua_State* L, int status) {
    if (status != LUA_ERRSYNTAX) return false;
    std::size_t len = 0;
    const char* message = lua_tolstring(L, -1, &len);
    static constexpr char kEof[] = "'<eof>'";
    return message && len >= sizeof kEof - 1 && std::strcmp(message + len - (sizeof kEof - 1), kEof) == 0;
}

// The interactive prompt: each line (or the lines of an unfinished
// statement) runs at once, its results are printed, errors are printed and
// the prompt goes on. With a frame loop, frames run while it waits.
class Repl {
public:
    Repl(lua_State* L) : m_L(L) {}

    void Prompt() const {
        std::fputs(m_pending.empty() ? "> " : ">> ", stdout);
        std::fflush(stdout);
    }

    void Line(const std::string& line) {
        lua_State* L = m_L;
        if (m_pending.empty() && !line.empty() && line[0] == '=') {
            m_pending = "return " + line.substr(1);  // the old "=expr" form
        } else {
            m_pending += m_pending.empty() ? line : "\n" + line;
        }
        // An expression first, so "1 + 2" prints 3; then a statement.
        const std::string expression = "return " + m_pending;
        int top = lua_gettop(L);
        int status = luaL_loadbuffer(L, expression.data(), expression.size(), "=stdin");
        if (status != 0) {
            lua_pop(L, 1);
            status = luaL_loadbuffer(L, m_pending.data(), m_pending.size(), "=stdin");
            if (IsIncomplete(L, status)) {
                lua_pop(L, 1);
                return;
            }
        }
        m_pending.clear();
        if (status != 0) {
            std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
            lua_settop(L, top);
            return;
        }
        if (Call(L, 0, false) && lua_gettop(L) > top) {
            int results = lua_gettop(L) - top;
            lua_getglobal(L, "print");
            lua_insert(L, top + 1);
            Call(L, results, false);
        }
        lua_settop(L, top);
    }

private:
    lua_State* m_L;
    std::string m_pending;
};

int RunRepl(lua_State* L, engine::Engine& engine, const LoopOptions& loop, bool realtime) {
    Repl repl(L);
    std::fprintf(stdout, "ardel lua: Lua with every module and binding; Ctrl-D ends\n");
    repl.Prompt();
    if (!realtime) {
        std::string line;
        while (std::getline(std::cin, line)) {
            repl.Line(line);
            if (loop.frames > 0) {
                LoopOptions some = loop;
                auto r = RunFrames(engine, some);
                if (r.exitCode != 0 || engine.quitRequested()) return r.exitCode;
            }
            repl.Prompt();
        }
        std::fputs("\n", stdout);
        return 0;
    }
    // Real time: frames tick at the frame rate; input is read whenever it
    // arrives (a terminal hands over whole lines).
    std::string buffer;
    const auto frame = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(loop.frameTime));
    const auto start = std::chrono::steady_clock::now();
    auto next = start + frame;
    for (;;) {
        auto now = std::chrono::steady_clock::now();
        int waitMs = next > now ? static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(next - now).count()) : 0;
        pollfd in{STDIN_FILENO, POLLIN, 0};
        int ready = ::poll(&in, 1, waitMs);
        if (ready > 0) {
            char chunk[4096];
            ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (n <= 0) {
                std::fputs("\n", stdout);
                return 0;
            }
            buffer.append(chunk, static_cast<std::size_t>(n));
            std::size_t eol;
            while ((eol = buffer.find('\n')) != std::string::npos) {
                std::string line = buffer.substr(0, eol);
                buffer.erase(0, eol + 1);
                repl.Line(line);
                repl.Prompt();
            }
        }
        if (std::chrono::steady_clock::now() >= next) {
            engine.Tick();
            next += frame;
            if (next < std::chrono::steady_clock::now()) next = std::chrono::steady_clock::now() + frame;
            if (engine.quitRequested()) return engine.exitCode();
            if (ReportStrictFailure(loop.strict)) return 1;
        }
    }
}

std::string ReadAll(std::istream& in) {
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A device's persistent data folder always exists, as under ardel run:
// scripts write files into it.
void UseDataFolder(const std::string& dataDir) {
    if (!dataDir.empty()) engine::Application::SetPersistentDataPath(dataDir);
    std::error_code ec;
    std::filesystem::create_directories(engine::Application::persistentDataPath(), ec);
}

int RunLua(const LuaOptions& opt) {
    LoopOptions loop;
    if (opt.quiet) engine::Log::SetInfoEnabled(false);
    if (!opt.frames.empty()) loop.frames = ParseCount("--frames", opt.frames);
    if (!opt.timeout.empty()) loop.timeout = ParseSeconds("--timeout", opt.timeout);
    ApplyDecodeLimits(opt.limits);
    if (opt.realtime && loop.frames >= 0) throw UsageError("--realtime and --frames exclude each other");
    if (loop.timeout > 0 && !opt.realtime && loop.frames < 0) throw UsageError("--timeout needs --realtime or --frames");
    if (!opt.file.empty() && !opt.code.empty()) throw UsageError("give a Lua FILE or -e CODE, not both");
    const bool repl = opt.file.empty() && opt.code.empty();
    if (repl && ::isatty(STDIN_FILENO) == 0) {
        throw UsageError("give a Lua FILE, - (standard input) or -e CODE; the prompt needs a terminal");
    }

    // The chunks to run, in order: the file, or each -e (an empty one is a valid chunk too).
    std::vector<std::pair<std::string, std::string>> chunks;  // text, chunk name
    if (opt.file == "-") {
        chunks.emplace_back(ReadAll(std::cin), "=stdin");
    } else if (!opt.file.empty()) {
        std::ifstream in(opt.file, std::ios::binary);
        if (!in) throw UsageError("cannot read Lua file '" + opt.file + "'");
        chunks.emplace_back(ReadAll(in), "@" + opt.file);
    }
    for (const auto& code : opt.code) chunks.emplace_back(code, "=(command line)");
    // A first line starting with '#' (a "#!" line) is skipped, as lua does.
    for (auto& chunk : chunks) {
        if (chunk.first.starts_with("#")) chunk.first.insert(0, "--");
    }

    std::optional<ErrorWatch> watch;
    if (opt.strict) loop.strict = &watch.emplace();
    // Before the bootstrap script, which may call Java already.
    ApplyJavaClassPath(opt.javaClassPath,
                       opt.content.empty() ? std::nullopt : std::optional<std::filesystem::path>(opt.content));
    engine::Engine engine(std::make_unique<engine::FixedClock>(loop.frameTime));
    std::unique_ptr<lua::LuaEnv> ownEnv;
    lua::LuaEnv* env = nullptr;
    if (!opt.content.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(opt.content, ec)) {
            throw UsageError("content folder '" + opt.content + "' does not exist");
        }
        engine::Application::SetContentPath(opt.content);
        UseDataFolder(opt.dataDir);
        InstallBuiltInKeyProvider();
        engine.CreateObject(std::string(Common::kRootName));
        CSLuaBridge::Init();  // boots from the content's bootstrap script
        env = CSLuaBridge::luaEnv();
    } else {
        UseDataFolder(opt.dataDir);
        engine.CreateObject(std::string(Common::kRootName));
        ownEnv = std::make_unique<lua::LuaEnv>();
        lua::AddNativeModules(*ownEnv);
        env = ownEnv.get();
    }
    lua_State* L = env->state();
    if (opt.realtime) engine.SetClock(std::make_unique<engine::RealClock>());

    int code = 0;
    if (repl) {
        SetArgTable(L);
        code = RunRepl(L, engine, loop, opt.realtime);
    } else {
        const int top = lua_gettop(L);
        SetArgTable(L);
        for (const auto& [chunk, chunkName] : chunks) {
            if (luaL_loadbuffer(L, chunk.data(), chunk.size(), chunkName.c_str()) != 0) {
                std::fflush(stdout);
                std::fprintf(stderr, "ardel: %s\n", lua_tostring(L, -1));
                code = 1;
            } else {
                const auto args = ScriptArguments();
                for (const auto& a : args) lua_pushstring(L, a.c_str());
                if (!Call(L, static_cast<int>(args.size()), true)) code = 1;
            }
            lua_settop(L, top);
            if (code != 0 || engine.quitRequested()) break;
        }
        if (code == 0 && (loop.frames > 0 || opt.realtime)) {
            code = RunFrames(engine, loop).exitCode;
        } else if (code == 0 && ReportStrictFailure(loop.strict)) {
            code = 1;
        }
    }
    std::fflush(stdout);
    return code;
}

}  // namespace

std::function<int()> AddLuaCommand(CLI::App& cli) {
    auto opt = std::make_shared<LuaOptions>();
    auto* sub = cli.add_subcommand("lua", "Run a Lua file (or -e CODE, or a prompt) with every module and binding");
    sub->add_option("FILE", opt->file,
                    "Lua file to run; - reads it from standard input. The words after FILE go to the script "
                    "(arg[1..n] and ...); ardel's own options come before FILE");
    sub->add_option("-e", opt->code, "Lua code to run instead of a file (repeatable: run in order)")
        ->type_name("CODE")
        ->allow_extra_args(false);
    sub->add_option("--content", opt->content,
                    "Content folder: the environment boots from its bootstrap script (engine.LuaCSBridge)")
        ->type_name("DIR");
    sub->add_option("--data", opt->dataDir, "Persistent data folder (hot-update scripts live under upd/)")
        ->type_name("DIR");
    sub->add_option("--frames", opt->frames, "After the chunk has run, tick N frames so callbacks and frame tasks run")
        ->type_name("N");
    sub->add_flag("--realtime", opt->realtime,
                  "After the chunk has run, tick frames in real time until os.exit, CS.Application.Quit or --timeout");
    sub->add_option("--timeout", opt->timeout,
                    "With --realtime or --frames: give up after SEC seconds of wall time; exits 124")
        ->type_name("SEC");
    sub->add_flag("--strict", opt->strict, "The first script error in a frame ends the run with exit code 1");
    sub->add_flag("--quiet", opt->quiet, "Information lines are not written (warnings and errors still are)");
    AddDecodeLimitOptions(*sub, opt->limits);
    AddJavaClassPathOption(*sub, opt->javaClassPath);
    sub->footer(
        "Without --content the environment has every module and binding, no bootstrap, and an empty scene "
        "root \"Ardel\". A Lua error in the chunk prints its traceback and exits 1; os.exit(code) and "
        "CS.Application.Quit(code) end the run with that code. Without FILE or -e on a terminal, ardel lua "
        "reads and runs one line at a time and prints the results (with --realtime, frames run meanwhile).");
    return [opt] { return RunLua(*opt); };
}

int SplitLuaArguments(int argc, char** argv) {
    // argv[1] is "lua". The first word that is neither an option nor an
    // option's value is FILE; the rest belongs to the script.
    auto& words = Words();
    words.argv.assign(argv, argv + argc);
    words.file = 0;
    int i = 2;
    while (i < argc) {
        const std::string word = argv[i];
        if (word == "--") {
            if (i + 1 < argc) words.file = static_cast<std::size_t>(i) + 1;
            break;
        }
        if (word == "-" || word.empty() || word[0] != '-') {
            words.file = static_cast<std::size_t>(i);
            break;
        }
        i += TakesValue(word) ? 2 : 1;
    }
    return words.file == 0 ? argc : static_cast<int>(words.file) + 1;
}

}  // namespace ardel::app
