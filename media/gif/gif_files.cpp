/*
 * Turns a picture's URL into a file name in the persistent data folder and handles the file kept
 * there. GetLocalFilename makes the name, LocalFilePath adds the folder, and LocalFileExists and
 * WriteLocalFile work on that path.
 */
#include "media/gif/gif_files.h"

#include <system_error>

#include "engine/base/application.h"
#include "engine/base/atomic_file.h"
#include "engine/base/blob.h"

namespace ardel::gif {

namespace {
std::string Replaced(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '/' || c == ':') c = '-';
    }
    return out;
}
}  // namespace

std::string GetLocalFilename(std::string_view url, const std::optional<std::string>& saveFileParam) {
    constexpr std::size_t kMaxName = 80;
    std::string name = Replaced(url);
    // The limit covers the URL part only: a URL of 100 characters loses its first 20, and the
    // parameter prefix is added afterwards.
    if (name.size() > kMaxName) name = name.substr(name.size() - kMaxName);
    if (saveFileParam) name = Replaced(*saveFileParam) + "?" + name;
    return name;
}

std::filesystem::path LocalFilePath(std::string_view url, const std::optional<std::string>& saveFileParam) {
    return engine::Application::persistentDataPath() / GetLocalFilename(url, saveFileParam);
}

std::string DownloadUrl(const std::string& url, const std::optional<std::string>& urlParam) {
    return urlParam ? url + "?" + *urlParam : url;
}

bool LocalFileExists(const std::filesystem::path& path) {
    // With an error code, a path that cannot be examined counts as absent instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

bool WriteLocalFile(const std::filesystem::path& path, std::string_view bytes) {
    // A download cut short or a full disk must never leave a short file
    // under the name every later run trusts.
    std::error_code ec;
    // The error is ignored because a missing folder makes the write below fail.
    std::filesystem::create_directories(path.parent_path(), ec);
    return engine::WriteFileAtomically(path, bytes);
}

}  // namespace ardel::gif
