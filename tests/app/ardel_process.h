#pragma once
// Runs the ardel program itself, as a user would: through the shell, or on
// a pseudo-terminal for the interactive prompt.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace ardel_test {

struct Result {
    int code;
    std::string output;
};

inline std::string ArdelPath() { return std::string(ARDEL_BINARY_DIR) + "/bin/ardel"; }

// `args` is shell text; stdout and stderr are read together.
inline Result RunArdel(const std::string& args) {
    std::string cmd = ArdelPath() + " " + args + " 2>&1";
    Result r{-1, {}};
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) r.output.append(buf.data(), n);
    int status = pclose(pipe);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The program on a pseudo-terminal: Send types a line, ReadUntil collects
// output until a text shows up (or the time runs out).
class Terminal {
public:
    explicit Terminal(const std::vector<std::string>& args) {
        m_pid = forkpty(&m_fd, nullptr, nullptr, nullptr);
        if (m_pid == 0) {
            std::vector<char*> argv;
            std::string path = ArdelPath();
            argv.push_back(path.data());
            std::vector<std::string> copy = args;
            for (auto& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(path.c_str(), argv.data());
            _exit(127);
        }
    }
    ~Terminal() {
        if (m_pid > 0 && Wait(0.1) == -2) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_fd >= 0) close(m_fd);
    }
    bool started() const { return m_pid > 0; }
    void Send(const std::string& line) {
        std::string text = line + "\n";
        (void)!write(m_fd, text.data(), text.size());
    }
    void SendEof() { (void)!write(m_fd, "\x04", 1); }
    // True when `text` appeared in the output since the start.
    bool ReadUntil(const std::string& text, double seconds = 10) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (m_output.find(text) == std::string::npos) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buf[1024];
            ssize_t n = read(m_fd, buf, sizeof buf);
            if (n <= 0) return m_output.find(text) != std::string::npos;
            m_output.append(buf, static_cast<std::size_t>(n));
        }
        return true;
    }
    // The exit code, -1 for a signal, -2 when it is still running.
    int Wait(double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            int status = 0;
            pid_t done = waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (std::chrono::steady_clock::now() >= end) return -2;
            // Keep the terminal drained so the program never blocks writing.
            ReadUntil("\x01never\x01", 0.02);
        }
    }
    const std::string& output() const { return m_output; }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
    std::string m_output;
};

}  // namespace ardel_test
