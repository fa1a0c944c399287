#pragma once
// A child process started through the shell whose output (stdout and stderr
// together) is read as it comes; ended with SIGTERM, which ends an `ardel
// run` cleanly, when the owner is done with it. Used by the edit-loop tests
// and the reload benchmark.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace ardel::testsupport {

class WatchedProcess {
public:
    // `shell` runs under /bin/sh -c; start it with "exec" so SIGTERM reaches the program itself.
    explicit WatchedProcess(const std::string& shell) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(fds[1], 1);
            ::dup2(fds[1], 2);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execl("/bin/sh", "sh", "-c", shell.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        m_fd = fds[0];
    }
    WatchedProcess(const WatchedProcess&) = delete;
    WatchedProcess& operator=(const WatchedProcess&) = delete;
    ~WatchedProcess() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_fd >= 0) ::close(m_fd);
    }

    // Reads until `text` has been printed after what earlier calls found, or
    // `seconds` pass, or the output ends.
    bool WaitFor(const std::string& text, double seconds) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (true) {
            if (auto at = m_output.find(text, m_seen); at != std::string::npos) {
                m_seen = at + text.size();
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 || m_fd < 0) return false;
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            char buf[8192];
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n <= 0) return false;
            m_output.append(buf, static_cast<std::size_t>(n));
        }
    }
    const std::string& output() const { return m_output; }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
    std::string m_output;
    std::size_t m_seen = 0;
};

}  // namespace ardel::testsupport
