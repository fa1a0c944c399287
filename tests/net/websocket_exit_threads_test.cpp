// `ardel lua` running a script that calls os.exit from a data callback while
// a burst is still arriving: the process must end with the script's code,
// every time, and never hang on its way out.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/net_peers.h"

namespace ardel {
namespace {

using namespace std::chrono_literals;

struct RunResult {
    bool hung = false;
    int exitCode = -1;  // -1: ended by a signal
    int signal = 0;
};

// Runs argv with its output in `log`; killed after `limit`.
RunResult RunWithDeadline(const std::vector<std::string>& argv, const std::filesystem::path& log,
                          std::chrono::milliseconds limit) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // os.exit ends the process without closing the Lua state, so what only
    // the state holds is never freed; under AddressSanitizer that is no leak
    // worth failing the run for.
    std::vector<std::string> env;
    std::string asan = "ASAN_OPTIONS=";
    for (char** e = environ; *e; ++e) {
        std::string_view entry(*e);
        if (entry.starts_with("ASAN_OPTIONS=")) {
            asan = std::string(entry) + ":";
        } else {
            env.emplace_back(entry);
        }
    }
    env.push_back(asan + "detect_leaks=0");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
    RunResult out;
    auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            out.hung = true;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return out;
        }
        std::this_thread::sleep_for(5ms);
    }
    if (WIFEXITED(status)) out.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) out.signal = WTERMSIG(status);
    return out;
}

std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(WebSocketExitTest, OsExitFromADataCallbackDuringABurstEndsTheProcessWithItsCode) {
    testpeers::WsTestServer server;
    testpeers::TempDir dir("ws-exit");
    // The burst keeps the I/O thread queueing while the callbacks run; the
    // exit comes from deep inside one frame's drain.
    testpeers::WriteFile(dir / "exit.lua", R"(
        local sock = CS.NetWebSocket()
        local n = 0
        sock:OnOpen(function() sock:Send("!burst 20000 512") end)
        sock:OnData(function(bytes)
            n = n + 1
            if n == 200 then os.exit(3) end
        end)
        sock:OnError(function(reason) print("error: " .. reason); os.exit(4) end)
        sock:OnClose(function(reason) print("closed: " .. reason); os.exit(5) end)
        sock:Open(")" + server.url() + R"(")
    )");
    const std::string ardel = std::string(ARDEL_BINARY_DIR) + "/bin/ardel";
    constexpr int kRounds = 30;
    int hangs = 0, stuck = 0, wrong = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto log = dir / ("round" + std::to_string(round) + ".log");
        RunResult r = RunWithDeadline({ardel, "lua", "--frames", "100000000", (dir / "exit.lua").string()}, log, 20s);
        if (r.hung) {
            ++hangs;
        } else if (Read(log).find("did not stop at exit") != std::string::npos) {
            // It ended, but only because the exit gave up waiting for the I/O thread.
            ++stuck;
        } else if (r.exitCode != 3) {
            ++wrong;
            ADD_FAILURE() << "round " << round << ": exit code " << r.exitCode << ", signal " << r.signal << "; see "
                          << log;
        }
    }
    EXPECT_EQ(hangs, 0) << hangs << " of " << kRounds << " runs hung on the way out";
    EXPECT_EQ(stuck, 0) << stuck << " of " << kRounds << " runs found the I/O thread stuck at exit";
    EXPECT_EQ(wrong, 0);
    if (hangs != 0 || stuck != 0 || wrong != 0) dir.Keep();  // the rounds' logs, for a look
}

}  // namespace
}  // namespace ardel
