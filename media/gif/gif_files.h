#pragma once
// Local cache files of downloaded pictures: one file per URL in the
// persistent data folder, shared by the views and the download queue.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ardel::gif {

// "/" and ":" become "-", only the last 80 characters are kept, and a set
// saveFileParam gives "{param}?{name}". The parameter gets the same
// replacements, so no part of the name can reach outside the folder.
std::string GetLocalFilename(std::string_view url, const std::optional<std::string>& saveFileParam);
// The persistent data folder joined with that name.
std::filesystem::path LocalFilePath(std::string_view url, const std::optional<std::string>& saveFileParam);
// The URL itself, or "{url}?{urlParam}".
std::string DownloadUrl(const std::string& url, const std::optional<std::string>& urlParam);

// A regular file at the path (a folder of that name does not count).
bool LocalFileExists(const std::filesystem::path& path);
// Replaces the file (making the folder when needed); false when it could not be written.
bool WriteLocalFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace ardel::gif
