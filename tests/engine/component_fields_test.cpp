// Scene file values against C++ field types: numbers a field cannot hold are
// refused before the conversion, and in a scene file the refusal is a
// SceneError naming the file, object, component and field.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "engine/engine_classes.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/engine.h"
#include "tests/engine/recorder.h"
#include "tests/support/temp_dir.h"

namespace ardel::engine::testing {
namespace {

using nlohmann::json;

// Numbers a field cannot hold are refused before the conversion, which would
// be undefined behaviour for them (the fuzzer's "fontSize": 1e30).
TEST(ComponentFieldTest, NumbersOutsideTheFieldsRangeAreRefused) {
    struct Case {
        const char* text;
        bool intFits;
        bool floatFits;
    };
    const Case cases[] = {
        {"14", true, true},
        {"-2147483648", true, true},
        {"2147483647", true, true},
        {"2147483648", false, true},
        {"-2147483649", false, true},
        {"18446744073709551615", false, true},
        {"2147483647.5", true, true},
        {"2147483648.0", false, true},
        {"1e30", false, true},
        {"-1e30", false, true},
        {"1e300", false, false},
        {"-1e39", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const json v = json::parse(c.text);
        if (c.intFits) {
            EXPECT_NO_THROW(ComponentRegistry::FieldValue<int>(v));
        } else {
            EXPECT_THROW(ComponentRegistry::FieldValue<int>(v), std::out_of_range);
        }
        if (c.floatFits) {
            EXPECT_NO_THROW(ComponentRegistry::FieldValue<float>(v));
        } else {
            EXPECT_THROW(ComponentRegistry::FieldValue<float>(v), std::out_of_range);
        }
    }
    EXPECT_EQ(ComponentRegistry::FieldValue<int>(json(-7)), -7);
    EXPECT_THROW(ComponentRegistry::FieldValue<unsigned>(json(-1)), std::out_of_range);
    EXPECT_EQ(ComponentRegistry::FieldValue<std::string>(json("t")), "t");
}

TEST_F(EngineTest, SceneFieldOutOfRangeIsASceneErrorNamingTheObject) {
    RegisterEngineClasses();
    testsupport::TempDir dir("fields");
    const auto file = dir / "Big.json";
    std::ofstream(file) << R"({"objects": [{"name": "Label", "components": [{"type": "Text", "fields": {"fontSize": 1e30}}]}]})";
    try {
        engine.LoadSceneNow(file);
        ADD_FAILURE() << "no error";
    } catch (const SceneError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("Big.json"));
        EXPECT_THAT(e.what(), ::testing::HasSubstr("object 'Label'"));
        EXPECT_THAT(e.what(), ::testing::HasSubstr("field 'fontSize' of component 'Text'"));
        EXPECT_THAT(e.what(), ::testing::HasSubstr("out of this field's range"));
    }
}

}  // namespace
}  // namespace ardel::engine::testing
