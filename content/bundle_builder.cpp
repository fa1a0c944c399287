#include "content/bundle_builder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/assets.h"
#include "engine/assets/zip_view.h"
#include "engine/base/atomic_file.h"
#include "engine/base/blob.h"

namespace ardel::bundle_tool {

namespace fs = std::filesystem;
using engine::AssetKind;

namespace {
constexpr std::string_view kManifestEntry = "AssetBundleManifest.manifest.json";

std::string Lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

std::string ReadAll(const fs::path& file) {
    auto bytes = engine::ReadFileBytes(file);
    if (!bytes) throw BuildError("cannot read " + file.string());
    return std::move(*bytes);
}

bool Hidden(const fs::path& p) { return p.filename().string().starts_with("."); }

struct Source {
    std::string name;
    fs::path folder;
    std::vector<fs::path> files;      // name order
    std::vector<std::string> direct;  // as bundle.json lists them
};

// Flushed to the disk before the folder holding it is swapped in.
void WriteFile(const fs::path& file, const std::string& bytes) {
    std::string error;
    if (!engine::WriteFileAtomically(file, bytes, &error)) throw BuildError(error);
}

// Writes `files` (paths relative to `target`) into a temporary folder beside
// `target`, then puts that folder in its place: on any error `target` is left
// as it was, and on success it holds exactly these files (no bundle of an
// earlier build stays beside the new manifest).
void WriteFolder(const fs::path& target, const std::vector<std::pair<fs::path, std::string>>& files) {
    std::error_code ec;
    const auto st = fs::symlink_status(target, ec);
    const bool replace = fs::exists(st);
    if (replace && !fs::is_directory(st)) throw BuildError("cannot replace " + target.string() + ": not a folder");

    // Folders this build creates above the temporary one go again on failure.
    fs::path created;
    for (fs::path p = target.parent_path(); !p.empty() && !fs::exists(fs::symlink_status(p, ec)); p = p.parent_path()) {
        created = p;
        if (p == p.parent_path()) break;
    }
    // A killed build's folder (its process gone) is removed before this one starts.
    engine::RemoveStaleTemporariesOnce(target.parent_path());
    const fs::path temp = engine::TemporaryPathFor(target);
    auto cleanUp = [&] {
        std::error_code ignored;
        fs::remove_all(temp, ignored);
        if (!created.empty()) fs::remove_all(created, ignored);
    };
    try {
        fs::create_directories(temp, ec);
        if (ec) throw BuildError("cannot create " + temp.string() + ": " + ec.message());
        for (const auto& [rel, bytes] : files) {
            const fs::path file = temp / rel;
            fs::create_directories(file.parent_path(), ec);
            if (ec) throw BuildError("cannot create " + file.parent_path().string() + ": " + ec.message());
            WriteFile(file, bytes);
        }
        try {
            engine::ExchangePaths(temp, target);
        } catch (const std::runtime_error& e) {
            throw BuildError(e.what());
        }
    } catch (...) {
        cleanUp();
        throw;
    }
    fs::remove_all(temp, ec);  // now the old output
}
}  // namespace

std::vector<BuiltBundle> Build(const fs::path& src, const fs::path& out, const std::optional<std::string>& module) {
    std::error_code ec;
    if (!fs::is_directory(src, ec)) throw BuildError("source folder not found: " + src.string());
    if (module) {
        if (module->empty() || module->find('/') != std::string::npos || module->find('\\') != std::string::npos ||
            *module == "." || *module == "..") {
            throw BuildError("bad module name: '" + *module + "'");
        }
    }

    // Collect the bundle folders (sorted walk, so the result never depends on
    // the file system's order).
    std::map<std::string, Source> sources;
    std::function<void(const fs::path&, const std::string&)> walk = [&](const fs::path& dir, const std::string& rel) {
        std::vector<fs::path> files, dirs;
        for (const auto& e : fs::directory_iterator(dir)) {
            if (Hidden(e.path())) continue;
            if (e.is_directory()) {
                dirs.push_back(e.path());
            } else if (e.is_regular_file()) {
                files.push_back(e.path());
            }
        }
        std::sort(files.begin(), files.end());
        std::sort(dirs.begin(), dirs.end());
        if (rel.empty()) {
            if (!files.empty()) throw BuildError("file outside any bundle folder: " + files.front().string());
        } else if (!files.empty()) {
            Source s;
            s.name = Lower(rel);
            s.folder = dir;
            std::set<std::string> assetNames;
            for (const auto& f : files) {
                std::string fname = f.filename().string();
                if (fname == "bundle.json") {
                    nlohmann::json j;
                    try {
                        j = nlohmann::json::parse(ReadAll(f));
                    } catch (const nlohmann::json::exception& e) {
                        throw BuildError(f.string() + ": " + e.what());
                    }
                    if (!j.is_object()) throw BuildError(f.string() + ": expected a JSON object");
                    // A misspelt key would otherwise drop what it meant to say.
                    for (const auto& [key, value] : j.items()) {
                        if (key != "dependencies") {
                            throw BuildError(f.string() + ": unknown key \"" + key + "\" (the only key is \"dependencies\")");
                        }
                    }
                    auto deps = j.value("dependencies", nlohmann::json::array());
                    if (!deps.is_array()) throw BuildError(f.string() + ": \"dependencies\" must be a list of bundle names");
                    for (const auto& d : deps) {
                        if (!d.is_string()) throw BuildError(f.string() + ": \"dependencies\" must be a list of bundle names");
                        s.direct.push_back(Lower(d.get<std::string>()));
                    }
                    continue;
                }
                auto kind = engine::AssetKindOfFile(fname);
                if (!kind || kind->kind == AssetKind::Manifest) throw BuildError("file of unknown kind: " + f.string());
                if (!assetNames.insert(kind->assetName).second) {
                    throw BuildError("two assets named '" + kind->assetName + "' in " + dir.string());
                }
                if (kind->jsonObject) {  // a description: refuse one that is no JSON object now, not at load
                    try {
                        auto checked = nlohmann::json::parse(ReadAll(f));
                        if (!checked.is_object()) throw BuildError(f.string() + ": expected a JSON object");
                    } catch (const nlohmann::json::exception& e) {
                        throw BuildError(f.string() + ": " + e.what());
                    }
                }
                s.files.push_back(f);
            }
            if (s.name == "res") throw BuildError("bundle name 'res' is the manifest's: " + dir.string());
            if (s.files.empty()) throw BuildError("bundle folder without assets: " + dir.string());
            if (s.files.size() > 65535) throw BuildError("too many assets in " + dir.string());
            if (sources.count(s.name)) {
                throw BuildError("folders " + sources[s.name].folder.string() + " and " + dir.string() +
                                 " both make bundle '" + s.name + "'");
            }
            sources.emplace(s.name, std::move(s));
        }
        for (const auto& d : dirs) walk(d, rel.empty() ? d.filename().string() : rel + "/" + d.filename().string());
    };
    walk(src, "");
    if (sources.empty()) throw BuildError("no bundle folders in " + src.string());

    // A bundle file cannot also be a folder of other bundles.
    for (const auto& [name, s] : sources) {
        auto prefix = name + "/";
        auto next = sources.upper_bound(name);
        if (next != sources.end() && next->first.starts_with(prefix)) {
            throw BuildError("bundle '" + name + "' is also the folder of bundle '" + next->first + "'");
        }
    }

    // Complete dependency lists, dependencies before dependents; a cycle or an
    // unknown name is an error.
    std::map<std::string, std::vector<std::string>> closure;
    std::map<std::string, int> state;  // 1 visiting, 2 done
    std::vector<std::string> stack;
    std::function<void(const std::string&)> visit = [&](const std::string& name) {
        if (state[name] == 2) return;
        state[name] = 1;
        stack.push_back(name);
        std::vector<std::string> all;
        auto add = [&all](const std::string& n) {
            if (std::find(all.begin(), all.end(), n) == all.end()) all.push_back(n);
        };
        for (const auto& dep : sources.at(name).direct) {
            if (!sources.count(dep)) throw BuildError("bundle '" + name + "' depends on unknown bundle '" + dep + "'");
            if (state[dep] == 1) {
                std::string cycle;
                auto from = std::find(stack.begin(), stack.end(), dep);
                for (auto it = from; it != stack.end(); ++it) cycle += *it + " -> ";
                throw BuildError("dependency cycle: " + cycle + dep);
            }
            visit(dep);
            for (const auto& d : closure[dep]) add(d);
            add(dep);
        }
        closure[name] = all;
        stack.pop_back();
        state[name] = 2;
    };
    for (const auto& [name, s] : sources) visit(name);

    // Everything in memory first, then written into a fresh folder that
    // replaces the old res folder whole (WriteFolder).
    fs::path resDir = module ? out / *module / "res" : out / "res";
    std::vector<std::pair<fs::path, std::string>> files;  // relative to resDir
    std::vector<BuiltBundle> built;
    std::vector<std::pair<std::string, std::vector<std::string>>> manifestBundles;
    for (const auto& [name, s] : sources) {
        std::vector<std::pair<std::string, std::string>> entries;
        for (const auto& f : s.files) entries.emplace_back(f.filename().string(), ReadAll(f));
        files.emplace_back(fs::path(name), engine::WriteStoredZip(entries));
        built.push_back({name, closure[name], s.files.size(), resDir / fs::path(name)});
        manifestBundles.emplace_back(name, closure[name]);
    }
    engine::BundleManifest manifest("AssetBundleManifest", manifestBundles);
    files.emplace_back("res", engine::WriteStoredZip({{std::string(kManifestEntry), manifest.ToJson().dump(1) + "\n"}}));
    for (const auto& [file, bytes] : files) {
        if (bytes.size() > 0xffffffffu) throw BuildError("bundle too large: " + (resDir / file).string());
    }

    WriteFolder(resDir, files);
    return built;
}

std::string List(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) throw BuildError("bundle not found: " + file.string());
    auto bundle = engine::AssetBundle::LoadFromMemory(ReadAll(file));
    if (!bundle) throw BuildError("not a bundle: " + file.string());
    const auto& names = bundle->GetAllAssetNames();
    std::string out;
    if (!names.empty() && bundle->GetAssetKind(0) == AssetKind::Manifest) {
        std::shared_ptr<engine::BundleManifest> manifest;
        try {
            manifest = std::dynamic_pointer_cast<engine::BundleManifest>(bundle->LoadAsset(std::size_t{0}));
        } catch (const std::exception& e) {
            throw BuildError(e.what());
        }
        const auto& all = manifest->GetAllAssetBundles();
        out += "manifest: " + std::to_string(all.size()) + " bundle" + (all.size() == 1 ? "" : "s") + "\n";
        for (const auto& b : all) {
            out += "  " + b;
            const auto& deps = manifest->GetAllDependencies(b);
            for (std::size_t i = 0; i < deps.size(); ++i) out += (i == 0 ? "  <- " : ", ") + deps[i];
            out += "\n";
        }
        bundle->Unload(true);
        return out;
    }
    out += std::to_string(names.size()) + " asset" + (names.size() == 1 ? "" : "s") + "\n";
    for (std::size_t i = 0; i < names.size(); ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "  %3zu  %-10s %10zu  ", i, std::string(engine::AssetKindName(bundle->GetAssetKind(i))).c_str(),
                      bundle->GetAssetSize(i));
        out += line + names[i] + "\n";
    }
    bundle->Unload(false);
    return out;
}

}  // namespace ardel::bundle_tool
