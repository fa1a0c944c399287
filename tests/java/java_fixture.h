#pragma once
// Tests against a real Java VM in the process, with the stand-in classes of
// tests/java/stand-ins/ on its class path.
#include <gtest/gtest.h>

#include <string>

#include "engine/java/java_bridge.h"

namespace ardel::javatest {

namespace java = engine::java;

class JavaTest : public ::testing::Test {
public:
    JavaTest() {
        java::SetClassPath(ARDEL_JAVA_STANDINS);
        std::string why;
        if (!java::Available(&why)) ADD_FAILURE() << why;
        Take();  // a clean record
    }
    // The stand-ins' calls since the last Take, one a line.
    static std::string Take() {
        return java::ToText(java::CallStatic(java::FindClass("ardel.test.Calls"), "take", {})).value_or("<null>");
    }
};

}  // namespace ardel::javatest
