// The decode limits from a script: CS.Application.maxImagePixels and
// maxAudioSeconds. An image over the pixel limit is refused with the reason;
// raising the limit lets the same file load.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/assets/image_codec.h"
#include "tests/script/reset_fixture.h"

namespace ardel {
namespace {

using ::testing::HasSubstr;

// Sets the decode limits from Lua and checks both what the script sees and what the codec then
// holds. Each test passes a script to the fixture's Run, the script leaves its results in Lua
// globals, and the C++ side reads them back through Env().GetGlobal. The limits belong to the
// codec and not to the script environment, so a value set in one test would still hold in the
// next; the destructor therefore puts a default-constructed set back after each test.
class DecodeLimitsLua : public resettest::ResetFixture {
public:
    ~DecodeLimitsLua() override { engine::codec::SetDecodeLimits({}); }
};

TEST_F(DecodeLimitsLua, TooLargeImageIsRefusedUntilTheLimitIsRaised) {
    // Four bytes a pixel, so 4800 bytes for 1200 pixels. That is over the first limit of 1000 and
    // exactly on the second one of 1200, which shows that an image as large as the limit still
    // loads.
    std::vector<std::uint8_t> px(40 * 30 * 4, 0x80);
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // script opens the file.
    std::ofstream(dir / "content/Resources/big.png", std::ios::binary) << engine::codec::EncodePNG(40, 30, px.data());
    Run(R"(
        CS.Application.maxImagePixels = 1000
        limitRead = CS.Application.maxImagePixels
        local ok, err = pcall(function() return CS.ResManager.GetInstance():LoadTexture("big") end)
        refused, refusal = not ok, tostring(err)
        CS.Application.maxImagePixels = 1200
        local tex = CS.ResManager.GetInstance():LoadTexture("big")
        width, height = tex.width, tex.height
    )");
    EXPECT_EQ(Env().GetGlobal<double>("limitRead"), 1000);
    EXPECT_TRUE(Env().GetGlobal<bool>("refused"));
    EXPECT_THAT(Env().GetGlobal<std::string>("refusal"), HasSubstr("the image is 40x30, more than 1000 pixels"));
    EXPECT_THAT(Env().GetGlobal<std::string>("refusal"), HasSubstr("big.png"));
    EXPECT_EQ(Env().GetGlobal<double>("width"), 40);
    EXPECT_EQ(Env().GetGlobal<double>("height"), 30);
    EXPECT_EQ(engine::codec::GetDecodeLimits().maxPixels, 1200);
}

TEST_F(DecodeLimitsLua, SettersTakePositiveNumbersOnly) {
    const struct {
        const char* assignment;
        const char* error;  // empty: accepted
    } cases[] = {
        {"CS.Application.maxAudioSeconds = 2.5", ""},
        {"CS.Application.maxImagePixels = 1", ""},
        {"CS.Application.maxImagePixels = 0", "maxImagePixels must be a whole number of 1 or more"},
        {"CS.Application.maxImagePixels = 10.5", "maxImagePixels must be a whole number of 1 or more"},
        {"CS.Application.maxImagePixels = 0/0", "maxImagePixels must be a whole number of 1 or more"},
        {"CS.Application.maxImagePixels = 1e300", "maxImagePixels must be a whole number of 1 or more"},
        {"CS.Application.maxAudioSeconds = 0", "maxAudioSeconds must be a number of seconds more than 0"},
        {"CS.Application.maxAudioSeconds = math.huge", "maxAudioSeconds must be a number of seconds more than 0"},
        {"CS.Application.maxAudioSeconds = 0/0", "maxAudioSeconds must be a number of seconds more than 0"},
    };
    // The accepted cases come first and leave maxPixels at 1 and maxAudioSeconds at 2.5. Each
    // refused case must then leave both alone, so the limits are read afresh before every
    // assignment.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.assignment);
        const auto before = engine::codec::GetDecodeLimits();
        Run(std::string("local ok, err = pcall(function() ") + c.assignment + " end); accepted, why = ok, tostring(err)");
        if (*c.error == '\0') {
            EXPECT_TRUE(Env().GetGlobal<bool>("accepted")) << Env().GetGlobal<std::string>("why");
        } else {
            EXPECT_FALSE(Env().GetGlobal<bool>("accepted"));
            EXPECT_THAT(Env().GetGlobal<std::string>("why"), HasSubstr(c.error));
            const auto after = engine::codec::GetDecodeLimits();
            EXPECT_EQ(after.maxPixels, before.maxPixels) << "a refused value changes nothing";
            EXPECT_EQ(after.maxAudioSeconds, before.maxAudioSeconds);
        }
    }
    // The two accepted values still stand after the seven refusals.
    EXPECT_EQ(engine::codec::GetDecodeLimits().maxPixels, 1);
    EXPECT_EQ(engine::codec::GetDecodeLimits().maxAudioSeconds, 2.5);
}

}  // namespace
}  // namespace ardel
