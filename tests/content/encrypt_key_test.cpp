// Key files are content: whatever they hold, reading one gives the key or a
// std::runtime_error naming the file, never a JSON library exception.
#include "core/config_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/scene/engine.h"
#include "support/temp_dir.h"

namespace ardel {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class KeyFileTest : public ::testing::Test {
protected:
    void Write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    testsupport::TempDir tmp{"key"};
    fs::path file = tmp / "key.template.json";
};

TEST_F(KeyFileTest, KeyIsTheTextOfTheFirstTextComponentDepthFirst) {
    Write(R"({"components": [{"type": 5}, {"type": "Image", "fields": {"text": "no"}}],
              "children": [{"children": [{"components": [{"type": "Text", "fields": {"text": "deep first"}}]}]},
                           {"components": [{"type": "Text", "fields": {"text": "later"}}]}]})");
    EXPECT_EQ(KeyFromTemplateFile(file), "deep first");
}

TEST_F(KeyFileTest, UnusableFilesAreErrorsThatNameTheFile) {
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += R"({"children": [)";
    deep += "{}";
    for (int i = 0; i < 100000; ++i) deep += "]}";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"number too large for any type", R"({"components": [{"type": "Text", "fields": {"text": "k"}}], "x": 1e400})"},
        {"type of the wrong JSON type", R"({"components": [{"type": 5, "fields": {"text": "k"}}]})"},
        {"malformed", R"({"components": [)"},
        {"no Text component", R"({"components": []})"},
        {"nested far deeper than any real template", deep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.text);
        try {
            KeyFromTemplateFile(file);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_THAT(e.what(), HasSubstr(file.string()));
        }
    }
}

}  // namespace
}  // namespace ardel
