// A row script that does not load is reported once, not once per pooled row.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/ui/scroll_list_fixture.h"

namespace ardel::scrolltest {
namespace {

// Gives a two-column list an item template whose Lua script has a syntax error, so the pooled rows
// hit the same load failure. A log sink collects the output, and entries naming the script are
// sorted into full errors and lines that count repeats. Repeat tracking is cleared before the
// build, and the counts are flushed while the sink is still attached.
class ScrollListErrorsTest : public ::testing::Test, public ScrollListFixture {};

TEST_F(ScrollListErrorsTest, ASyntaxErrorInTheRowScriptPrintsOnce) {
    testsupport::WriteScript(tmp.path() / "content", "t.Broken", "local C = class('t.Broken')\nfunction C:OnInit(\nreturn C");
    std::vector<LogEntry> printed;
    Log::ForgetRepeats();
    Log::SetSink([&](const LogEntry& e) { printed.push_back(e); });
    Build({"rows", true, 2, 12}, 3);
    nlohmann::json components = nlohmann::json::array(
        {{{"type", "RectNode"}, {"fields", {{"sizeDelta", {kCellW, kCellH}}}}},
         {{"type", "Assets.Scripts.Components.ScrollListItem"}, {"fields", {{"luaScriptName", "t.Broken"}}}}});
    list->SetItemRender(std::make_shared<Template>("Row", nlohmann::json{{"name", "Row"}, {"components", components}}, "test"));
    list->ShareDataProvider(Data(12));
    Frames(3);
    Log::ReportRepeats(true);
    // The sink captures the local vector by reference, so it must be detached before the test
    // returns.
    Log::SetSink({});
    std::size_t full = 0, counted = 0;
    for (const auto& e : printed) {
        if (e.condition.find("t.Broken") == std::string::npos) continue;
        if (e.condition.starts_with("the same error ")) {
            ++counted;
        } else {
            ++full;
        }
    }
    EXPECT_GT(listObj->childCount(), 2u) << "several rows were made";
    EXPECT_EQ(full, 1u) << "the load error in full, once";
    EXPECT_EQ(counted, 1u) << "and one line counting the other rows";
    Log::ForgetRepeats();
}

}  // namespace
}  // namespace ardel::scrolltest
