// ardel run --default-font: a file that is not a usable font stops the run
// before anything loads, as a usage error naming the font.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/ardel_process.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(DefaultFontOption, RefusesWhatIsNotAFont) {
    const struct {
        const char* font;
        const char* error;
    } cases[] = {
        {"/nonexistent/font.ttf", "no font file /nonexistent/font.ttf"},
        {"/etc/hostname", "not a font FreeType reads"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font);
        auto r = ardel_test::RunArdel(std::string("run /nonexistent-content --default-font ") + c.font);
        EXPECT_EQ(r.code, 2);
        EXPECT_THAT(r.output, HasSubstr(c.error));
    }
    // A good font gets past the check to the (missing) content.
    auto r = ardel_test::RunArdel("run /nonexistent-content --default-font /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    EXPECT_THAT(r.output, HasSubstr("content folder"));
    EXPECT_THAT(r.output, Not(HasSubstr("font")));
}

}  // namespace
