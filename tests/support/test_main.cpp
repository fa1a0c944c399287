// Test entry point: registers the framework's classes once, as the ardel
// program does, then runs the tests.
#include <gtest/gtest.h>

#include "script/register.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ardel::RegisterClasses();
    return RUN_ALL_TESTS();
}
