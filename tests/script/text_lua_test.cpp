// Fonts from a script: CS.Font.Load by content name and by file, the
// default font, metrics and advances, CS.TextLayout.Measure; damaged or
// missing fonts are Lua errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/text/font.h"
#include "tests/script/reset_fixture.h"

namespace ardel {
namespace {

using ::testing::HasSubstr;

const char* kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

class TextLua : public resettest::ResetFixture {};

TEST_F(TextLua, ContentFontMetricsAndMeasure) {
    std::filesystem::create_directories(dir / "content/Resources/Fonts");
    std::filesystem::copy_file(kMono, dir / "content/Resources/Fonts/Mono.ttf");
    Run(R"(
        local mono = CS.Font.Load("Fonts/Mono")
        family, monoI, monoM = mono.familyName, mono:GetAdvance("i"), mono:GetAdvance("M")
        local sans = CS.Font.Default()
        sansFamily, sansI, sansM = sans.familyName, sans:GetAdvance("i", 32), sans:GetAdvance("M", 32)
        ascender, lineHeight, size = sans.ascender, sans.lineHeight, sans.fontSize
        bigAscender = sans:GetAscender(32)
        oneW, oneH = CS.TextLayout.Measure("Hello world", sans, 16)
        nilW = CS.TextLayout.Measure("Hello world", nil, 16)
        wrapW, wrapH = CS.TextLayout.Measure("Hello world", sans, 16, oneW / 2 + 10)
        twoW, twoH = CS.TextLayout.Measure("Hello\nworld", sans, 16)
        local byFile = CS.Font.Load(")" + std::string(kMono) + R"(")
        fileFamily = byFile.familyName
    )");
    EXPECT_EQ(Env().GetGlobal<std::string>("family"), "DejaVu Sans Mono");
    EXPECT_EQ(Env().GetGlobal<double>("monoI"), Env().GetGlobal<double>("monoM"));
    EXPECT_EQ(Env().GetGlobal<std::string>("sansFamily"), "DejaVu Sans");
    EXPECT_GT(Env().GetGlobal<double>("sansM"), 2.5 * Env().GetGlobal<double>("sansI"));
    EXPECT_EQ(Env().GetGlobal<double>("size"), 16);
    EXPECT_NEAR(Env().GetGlobal<double>("ascender"), 1901.0 / 2048 * 16, 1.0);
    EXPECT_NEAR(Env().GetGlobal<double>("bigAscender"), 1901.0 / 2048 * 32, 1.0);
    EXPECT_GE(Env().GetGlobal<double>("lineHeight"), 18);
    const double oneW = Env().GetGlobal<double>("oneW"), oneH = Env().GetGlobal<double>("oneH");
    EXPECT_GT(oneW, 50);
    EXPECT_EQ(oneH, Env().GetGlobal<double>("lineHeight"));
    EXPECT_EQ(Env().GetGlobal<double>("nilW"), oneW);
    // Wrapped at about half its width, the text takes two lines.
    EXPECT_LT(Env().GetGlobal<double>("wrapW"), oneW);
    EXPECT_EQ(Env().GetGlobal<double>("wrapH"), 2 * oneH);
    EXPECT_EQ(Env().GetGlobal<double>("twoH"), 2 * oneH);
    EXPECT_EQ(Env().GetGlobal<std::string>("fileFamily"), "DejaVu Sans Mono");
}

TEST_F(TextLua, DamagedAndMissingFontsAreErrors) {
    std::filesystem::create_directories(dir / "content/Resources/Fonts");
    std::ofstream(dir / "content/Resources/Fonts/Broken.ttf", std::ios::binary) << std::string("\0\1\0\0garbage", 11);
    const struct {
        const char* name;
        const char* error;
    } cases[] = {
        {"Fonts/Broken", "not a font FreeType reads"},
        {"Fonts/Missing", "no font Fonts/Missing"},
        {"", "give a font's content name or file path"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Run(std::string("local ok, err = pcall(CS.Font.Load, '") + c.name + "'); loaded, why = ok, tostring(err)");
        EXPECT_FALSE(Env().GetGlobal<bool>("loaded"));
        EXPECT_THAT(Env().GetGlobal<std::string>("why"), HasSubstr(c.error));
    }
}

}  // namespace
}  // namespace ardel
