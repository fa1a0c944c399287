// The layer map of docs/architecture.md, checked against every include of
// the tree: a folder may include only the folders its row names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = ARDEL_SOURCE_DIR;

struct Row {
    std::set<std::string> allowed;
    bool anything = false;
};

// Reads the "| `folder/` | what | may include |" rows of the map.
std::map<std::string, Row> ReadMap(const fs::path& doc) {
    std::ifstream in(doc);
    std::map<std::string, Row> map;
    const std::regex row(R"(^\| `([a-z]+)/` \|.*\| ([a-z, ]+) \|\s*$)");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, row)) continue;
        Row r;
        std::stringstream list(m[2].str());
        for (std::string item; std::getline(list, item, ',');) {
            item.erase(0, item.find_first_not_of(' '));
            item.erase(item.find_last_not_of(' ') + 1);
            if (item == "anything") r.anything = true;
            else if (!item.empty()) r.allowed.insert(item);
        }
        map[m[1].str()] = r;
    }
    return map;
}

struct Include {
    std::string file;
    int line;
    std::string target;  // "engine/scene/engine.h"
};

std::vector<Include> IncludesOf(const fs::path& file) {
    std::vector<Include> out;
    std::ifstream in(file);
    const std::regex inc(R"(^\s*#\s*include\s*[<"]([^">]+)[">])");
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        ++n;
        std::smatch m;
        if (std::regex_search(line, m, inc)) out.push_back({fs::relative(file, kRoot).string(), n, m[1].str()});
    }
    return out;
}

bool IsSource(const fs::path& p) {
    const auto ext = p.extension();
    return ext == ".h" || ext == ".cpp" || ext == ".hpp" || ext == ".cc";
}

// The top folders that hold source files (build outputs and hidden folders aside).
std::vector<std::string> SourceFolders() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(kRoot)) {
        const std::string name = e.path().filename().string();
        if (!e.is_directory() || name.starts_with(".") || name.starts_with("build")) continue;
        for (const auto& f : fs::recursive_directory_iterator(e.path())) {
            if (f.is_regular_file() && IsSource(f.path())) {
                out.push_back(name);
                break;
            }
        }
    }
    return out;
}

TEST(LayerMapTest, EveryIncludeFollowsTheMap) {
    const auto map = ReadMap(kRoot / "docs/architecture.md");
    ASSERT_TRUE(map.count("engine") && map.count("bridge") && map.count("core")) << "no layer map in docs/architecture.md";
    std::vector<std::string> faults;
    for (const auto& folder : SourceFolders()) {
        auto row = map.find(folder);
        if (row == map.end()) {
            faults.push_back(folder + "/: no row in the layer map of docs/architecture.md");
            continue;
        }
        if (row->second.anything) continue;
        for (const auto& f : fs::recursive_directory_iterator(kRoot / folder)) {
            if (!f.is_regular_file() || !IsSource(f.path())) continue;
            for (const auto& inc : IncludesOf(f.path())) {
                const auto slash = inc.target.find('/');
                if (inc.target.starts_with("lua") && folder == "engine") {
                    faults.push_back(inc.file + ":" + std::to_string(inc.line) + ": the engine includes " + inc.target);
                }
                if (slash == std::string::npos) continue;
                const std::string layer = inc.target.substr(0, slash);
                // Only the project's own folders are layers; <nlohmann/json.hpp> and the like are not.
                if (!map.count(layer) || !fs::is_directory(kRoot / layer)) continue;
                if (!row->second.allowed.count(layer)) {
                    faults.push_back(inc.file + ":" + std::to_string(inc.line) + ": " + folder + "/ may not include " +
                                     inc.target);
                }
            }
        }
    }
    EXPECT_THAT(faults, ::testing::IsEmpty());
}

// The render folders: the front holds what both backends share and knows
// only the software backend (snapshots are software); the two backends do not
// include each other. GL headers stay in the GL backend and the window, so
// the two can move out as a unit.
TEST(LayerMapTest, RenderFoldersFollowTheirRows) {
    std::ifstream in(kRoot / "docs/architecture.md");
    std::map<std::string, std::set<std::string>> rows;
    const std::regex row(R"(^\| `(engine/render(?:/[a-z]+)?)/` \|.*\| ([a-z/, ]+) \|\s*$)");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, row)) continue;
        std::stringstream list(m[2].str());
        for (std::string item; std::getline(list, item, ',');) {
            item.erase(0, item.find_first_not_of(' '));
            item.erase(item.find_last_not_of(' ') + 1);
            if (!item.empty()) rows[m[1].str()].insert(item);
        }
    }
    ASSERT_TRUE(rows.count("engine/render") && rows.count("engine/render/software") && rows.count("engine/render/gl"))
        << "no render folder rows in docs/architecture.md";
    std::vector<std::string> faults;
    for (const auto& f : fs::recursive_directory_iterator(kRoot)) {
        if (!f.is_regular_file() || !IsSource(f.path())) continue;
        const std::string rel = fs::relative(f.path(), kRoot).string();
        if (rel.starts_with("build") || rel.starts_with(".")) continue;
        const std::string folder = fs::path(rel).parent_path().string();
        const bool glAllowed = folder == "engine/render/gl" || folder == "engine/window" || rel.starts_with("tests/") ||
                               rel.starts_with("bench/");
        for (const auto& inc : IncludesOf(f.path())) {
            const std::string at = inc.file + ":" + std::to_string(inc.line) + ": ";
            if (!glAllowed && (inc.target.starts_with("epoxy/") || inc.target.starts_with("GL/") ||
                               inc.target.starts_with("SDL_opengl") || inc.target.starts_with("imgui_impl_opengl"))) {
                faults.push_back(at + "GL header " + inc.target + " outside engine/render/gl and engine/window");
            }
            if (!rows.count(folder) || !inc.target.starts_with("engine/render/")) continue;
            const std::string target = fs::path(inc.target).parent_path().string();
            if (!rows.at(folder).count(target)) faults.push_back(at + folder + "/ may not include " + inc.target);
        }
    }
    EXPECT_THAT(faults, ::testing::IsEmpty());
}

// The checker itself: a table row and an include it must refuse.
TEST(LayerMapTest, ReadsRowsAndRefusesWhatTheyLeaveOut) {
    const ardel::testsupport::TempDir dir("layer-map");
    {
        std::ofstream doc(dir / "map.md");
        doc << "| folder | what | may include |\n| --- | --- | --- |\n"
            << "| `engine/` | the engine | engine |\n| `net/` | net, core | net, core, engine |\n"
            << "| `app/` | the program | anything |\n";
    }
    const auto map = ReadMap(dir / "map.md");
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map.at("engine").allowed, (std::set<std::string>{"engine"}));
    EXPECT_EQ(map.at("net").allowed, (std::set<std::string>{"net", "core", "engine"}));
    EXPECT_FALSE(map.at("net").allowed.count("content"));
    EXPECT_TRUE(map.at("app").anything);
}

}  // namespace
