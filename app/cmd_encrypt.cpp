// ardel encrypt / decrypt / encrypt-json: the content encryption walks over a
// folder tree, with the key read from a file.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/command.h"
#include "app/content.h"
#include "content/encrypt_tools.h"
#include "content/xxtea.h"

namespace ardel::app {
namespace {
namespace fs = std::filesystem;

enum class Tool { Encrypt, Decrypt, EncryptJson };

struct Options {
    std::string dir;
    std::string keyFile;
    std::string content;
    bool force = false;
};

std::string ReadKeyFile(const std::string& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) throw UsageError("key file not found: " + file);
    auto bytes = encrypt_tools::ReadFile(file);
    std::string key(bytes.begin(), bytes.end());
    if (!key.empty() && key.back() == '\n') key.pop_back();
    if (!key.empty() && key.back() == '\r') key.pop_back();
    // An empty key would silently mean sixteen zero bytes: almost surely the
    // wrong file.
    if (key.empty()) throw UsageError("key file is empty: " + file);
    return key;
}

int Run(Tool tool, const Options& options) {
    std::error_code ec;
    if (!fs::is_directory(options.dir, ec)) throw UsageError("folder not found: " + options.dir);
    if (options.keyFile.empty() && options.content.empty()) throw UsageError("give the key with --key-file or --content");
    const std::string keyText = options.content.empty() ? ReadKeyFile(options.keyFile) : ContentKeyText(options.content);
    const xxtea::Key key = xxtea::MakeKey(keyText);
    // Absolute, so the JSON copies of "." go to a real sibling folder.
    fs::path dir = fs::absolute(options.dir).lexically_normal();
    if (!dir.has_filename() && dir.has_parent_path() && dir != dir.root_path()) dir = dir.parent_path();

    const char* verb = tool == Tool::Decrypt ? "decrypted" : "encrypted";
    const bool terminal = ::isatty(::fileno(stdout)) != 0;
    encrypt_tools::Progress progress;
    if (terminal) {
        progress = [verb](const fs::path& file, std::size_t done) {
            std::printf("%6zu %s %s\n", done, verb, file.c_str());
            std::fflush(stdout);
        };
    }
    if (tool != Tool::Decrypt && !options.force) {
        // The container has no marker, so a second run would silently wrap
        // the files again: refuse, before anything is written.
        std::vector<fs::path> already;
        try {
            already = encrypt_tools::FindEncrypted(dir, key, tool == Tool::EncryptJson);
        } catch (const encrypt_tools::EncryptToolError& e) {
            throw UsageError(e.what());
        }
        if (!already.empty()) {
            std::fflush(stdout);
            for (std::size_t i = 0; i < already.size() && i < 10; ++i) {
                std::fprintf(stderr, "ardel: %s is already encrypted with this key\n", already[i].c_str());
            }
            if (already.size() > 10) std::fprintf(stderr, "ardel: ... and %zu more\n", already.size() - 10);
            std::fprintf(stderr, "ardel: nothing written; --force encrypts %s again\n",
                         already.size() == 1 ? "it" : "them");
            return 1;
        }
    }
    std::size_t done = 0;
    try {
        switch (tool) {
            case Tool::Encrypt: done = encrypt_tools::EnAllLua(dir, key, progress); break;
            case Tool::Decrypt: done = encrypt_tools::DeEnAllLua(dir, key, progress); break;
            case Tool::EncryptJson: done = encrypt_tools::EncrypJson(dir, key, progress); break;
        }
    } catch (const encrypt_tools::EncryptToolError& e) {
        std::fprintf(stderr, "ardel: %s\n", e.what());
        std::fprintf(stderr, "ardel: stopped; %zu file%s %s before it stay%s %s\n", e.filesDone,
                     e.filesDone == 1 ? "" : "s", verb, e.filesDone == 1 ? "s" : "", verb);
        return 1;
    }
    std::printf("%s %zu file%s under %s\n", verb, done, done == 1 ? "" : "s", dir.c_str());
    return 0;
}

std::function<std::function<int()>(CLI::App&)> MakeSetup(Tool tool, const char* name, const char* help) {
    return [tool, name, help](CLI::App& parent) -> std::function<int()> {
        auto options = std::make_shared<Options>();
        auto* sub = parent.add_subcommand(name, help);
        sub->add_option("DIR", options->dir, "Content folder to walk")->required();
        auto* keyFile =
            sub->add_option("--key-file", options->keyFile, "File holding the key text (a trailing newline is ignored)");
        auto* content = sub->add_option("--content", options->content,
                                        "Content folder whose built-in \"Config/hi\" object holds the key");
        keyFile->excludes(content);
        content->excludes(keyFile);
        if (tool != Tool::Decrypt) {
            sub->add_flag("--force", options->force,
                          "Encrypt files that already decrypt under the key (encrypted before) once more");
            sub->footer(
                "Give the key with --key-file or --content. A file that already holds a valid encrypted "
                "container under the key is refused (nothing is written) unless --force is given.");
        } else {
            sub->footer("Give the key with --key-file or --content.");
        }
        return [tool, options] { return Run(tool, *options); };
    };
}


}  // namespace

std::function<int()> AddEncryptCommand(CLI::App& parent) {
    return MakeSetup(Tool::Encrypt, "encrypt", "Encrypt in place every file of DIR whose name contains \".lua\"")(parent);
}

std::function<int()> AddDecryptCommand(CLI::App& parent) {
    return MakeSetup(Tool::Decrypt, "decrypt", "Decrypt in place every file of DIR whose name contains \".lua\"")(parent);
}

std::function<int()> AddEncryptJsonCommand(CLI::App& parent) {
    return MakeSetup(Tool::EncryptJson, "encrypt-json",
                  "Write encrypted copies of DIR's JSON files into DIR_e and encrypt the scripts of its sub-folders "
                  "in place")(parent);
}

}  // namespace ardel::app
