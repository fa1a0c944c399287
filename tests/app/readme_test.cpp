// Every example of README.md runs as written: the `sh runnable` blocks as
// shell scripts, the `lua` blocks through ardel lua against the demo
// content, the scene blocks as a scene of the demo; the folders of its
// Layout block exist.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/ardel_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using ardel_test::RunArdel;

struct Block {
    std::string info;  // the fence's info string ("sh runnable", "lua", ...)
    std::string text;
    int line;          // where the block starts, for messages
};

std::vector<Block> ReadBlocks(const fs::path& file) {
    std::ifstream in(file);
    std::vector<Block> blocks;
    std::string line;
    int number = 0;
    Block* open = nullptr;
    while (std::getline(in, line)) {
        ++number;
        if (line.starts_with("```")) {
            if (open) {
                open = nullptr;
            } else {
                blocks.push_back({line.substr(3), {}, number});
                open = &blocks.back();
            }
        } else if (open) {
            open->text += line + "\n";
        }
    }
    return blocks;
}

class ReadmeTest : public ::testing::Test {
public:
    ReadmeTest() {
        // A copy, so the examples may build and write as they like.
        fs::copy(fs::path(ARDEL_SOURCE_DIR) / "examples", dir / "examples", fs::copy_options::recursive);
        fs::remove_all(dir / "examples/demo/Resources/LuaScripts");
        fs::remove_all(dir / "examples/demo/package");
        blocks = ReadBlocks(fs::path(ARDEL_SOURCE_DIR) / "README.md");
    }
    fs::path Save(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return dir / name;
    }
    ardel::testsupport::TempDir tmp{"readme"};
    fs::path dir = tmp.path();
    std::vector<Block> blocks;
};

TEST_F(ReadmeTest, EveryExampleRuns) {
    const std::string demo = (dir / "examples/demo").string();
    const std::string data = " --data " + (dir / "data").string();
    auto built = RunArdel("build " + demo);
    ASSERT_EQ(built.code, 0) << built.output;
    int shell = 0, lua = 0, scenes = 0, layouts = 0;
    for (const auto& b : blocks) {
        SCOPED_TRACE("README.md:" + std::to_string(b.line) + " (" + b.info + ")");
        if (b.info == "sh runnable") {
            ++shell;
            auto script = Save("block.sh", "set -euo pipefail\ncd " + dir.string() + "\nexport PATH=" +
                                               std::string(ARDEL_BINARY_DIR) + "/bin:$PATH\n" + b.text);
            auto r = ardel_test::RunArdel("--version >/dev/null && /bin/bash " + script.string());
            EXPECT_EQ(r.code, 0) << r.output;
        } else if (b.info == "lua") {
            ++lua;
            auto chunk = Save("block.lua", b.text);
            auto r = RunArdel("lua --strict --content " + demo + data + " - < " + chunk.string());
            EXPECT_EQ(r.code, 0) << r.output;
        } else if (b.info == "json" && b.text.find("\"objects\"") != std::string::npos) {
            ++scenes;
            const fs::path scene = dir / "examples/demo/Scenes/Main.json";
            const std::string original = [&] {
                std::ifstream in(scene);
                std::stringstream ss;
                ss << in.rdbuf();
                return ss.str();
            }();
            std::ofstream(scene) << b.text;
            auto r = RunArdel("run " + demo + " --strict --frames 10" + data);
            std::ofstream(scene) << original;
            EXPECT_EQ(r.code, 0) << r.output;
        } else if (b.info.empty() && b.text.starts_with("engine/")) {
            ++layouts;
            std::istringstream lines(b.text);
            std::string line;
            const std::regex folder("^([a-z_]+)/\\s.*");
            std::smatch m;
            while (std::getline(lines, line)) {
                if (!std::regex_match(line, m, folder)) continue;
                EXPECT_TRUE(fs::is_directory(fs::path(ARDEL_SOURCE_DIR) / m[1].str())) << m[1].str();
            }
        }
    }
    // The README keeps examples of each kind; losing them all is a fault too.
    EXPECT_GE(shell, 1);
    EXPECT_GE(lua, 1);
    EXPECT_GE(scenes, 1);
    EXPECT_EQ(layouts, 1);
}

}  // namespace
