#pragma once
// A fresh folder under the system temp folder for one test, removed with
// everything in it when the TempDir goes. The name is made unique by mkdtemp,
// so parallel runs and other checkouts never share a folder.
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace ardel::testsupport {

class TempDir {
public:
    explicit TempDir(const std::string& tag = "test") {
        std::string pattern = (std::filesystem::temp_directory_path() / ("ardel-" + tag + "-XXXXXX")).string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
        m_path = buf.data();
    }
    ~TempDir() { Remove(); }

    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    TempDir(TempDir&& other) noexcept : m_path(std::exchange(other.m_path, {})) {}
    TempDir& operator=(TempDir&& other) noexcept {
        if (this != &other) {
            Remove();
            m_path = std::exchange(other.m_path, {});
        }
        return *this;
    }

    const std::filesystem::path& path() const { return m_path; }
    std::string string() const { return m_path.string(); }
    std::filesystem::path operator/(const std::filesystem::path& rel) const { return m_path / rel; }
    operator const std::filesystem::path&() const { return m_path; }

    // Leaves the folder in place (for a failure's logs) and gives its path.
    std::filesystem::path Keep() noexcept { return std::exchange(m_path, {}); }

private:
    void Remove() noexcept {
        if (m_path.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
        m_path.clear();
    }

    std::filesystem::path m_path;
};

}  // namespace ardel::testsupport
