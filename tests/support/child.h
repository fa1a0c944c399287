#pragma once
// Runs a piece of a test in a forked child, so the test can kill it at a
// chosen point (SIGKILL from a hook) or give it a full disk (a file size
// limit), and look at what it left behind.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string_view>

namespace ardel::testsupport {

struct ChildEnd {
    bool killed = false;  // by SIGKILL
    int code = -1;        // exit code when it exited
    long pid = 0;
};

// body's return value is the child's exit code. With fileSizeLimit, writes
// past that many bytes fail as on a full disk (EFBIG, SIGXFSZ ignored).
inline ChildEnd RunInChild(const std::function<int()>& body, std::optional<rlim_t> fileSizeLimit = std::nullopt) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (fileSizeLimit) {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{*fileSizeLimit, *fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::_exit(body());
    }
    ChildEnd end;
    end.pid = pid;
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return end;
    end.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (WIFEXITED(status)) end.code = WEXITSTATUS(status);
    return end;
}

// A process id that was just in use and is no longer running.
inline long DeadPid() {
    return RunInChild([] { return 0; }).pid;
}

// Hook for engine::SetAtomicFileTestHook: the process dies at `g_killAt`.
inline const char* g_killAt = "";
inline void KillAtPoint(std::string_view point) {
    if (point == g_killAt) ::kill(::getpid(), SIGKILL);
}

}  // namespace ardel::testsupport
