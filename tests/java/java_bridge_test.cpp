// The JNI bridge against a real VM: classes, fields, overload choice and
// value conversion, texts as UTF-8, Java exceptions, nulls, handle release
// and the main-thread rule.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "tests/java/java_fixture.h"

namespace ardel::javatest {
namespace {

using ::testing::HasSubstr;

// Returns the Java result as text. A Java null becomes "<null>", which keeps it apart from an
// empty string, and a JavaError passes through to the caller.
std::string Pick(const java::JavaArgs& args, const char* method = "pick") {
    return java::ToText(java::CallStatic(java::FindClass("ardel.test.Overloads"), method, args)).value_or("<null>");
}

TEST_F(JavaTest, ScriptValuesPickTheOverloadThatFitsBest) {
    // A handle to a plain Java object, used to reach the overload that takes Object.
    auto label = java::New(java::FindClass("ardel.test.Overloads$Label"), {std::string("x")});
    struct Case {
        const char* name;
        java::JavaArgs args;
        std::string expected;
    };
    // Script numbers arrive as doubles, so the value decides the overload: 3.0 is whole and fits
    // int, 3e12 is above 2147483647 and goes to long, and 2.5 has a fraction and goes to double.
    // The two mixed pairs show that arguments are matched by position.
    const Case cases[] = {
        {"whole number", {3.0}, "int 3"},
        {"negative whole number", {-7.0}, "int -7"},
        {"whole number beyond int", {3e12}, "long 3000000000000"},
        {"fraction", {2.5}, "double 2.5"},
        {"boolean", {true}, "boolean true"},
        {"text", {std::string("hi")}, "String hi"},
        {"handle", {label}, "Object ardel.test.Overloads$Label"},
        {"text then number", {std::string("a"), 1.0}, "String,int a,1"},
        {"number then text", {1.0, std::string("a")}, "int,String 1,a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Pick(c.args), c.expected);
    }
    // Into Object parameters numbers box by value; narrow primitives convert.
    EXPECT_EQ(Pick({5.0}, "boxed"), "Integer 5");
    // Boxing follows the same ranges: 5e10 does not fit an Integer and becomes a Long.
    EXPECT_EQ(Pick({5e10}, "boxed"), "Long 50000000000");
    EXPECT_EQ(Pick({0.25}, "boxed"), "Double 0.25");
    EXPECT_EQ(Pick({false}, "boxed"), "Boolean false");
    EXPECT_EQ(Pick({std::string("s")}, "boxed"), "String s");
    // A narrow parameter takes a number only if the value fits it. 300 is accepted here as the
    // second argument, a short, but refused in the next test as the third, a byte.
    EXPECT_EQ(Pick({1.5, 300.0, -5.0}, "floats"), "1.5 300 -5");
}

// The message describes the arguments as the script sees them, so whole and fractional numbers are
// both called "number". A value that would lose its fraction or overflow is refused, not rounded
// or cut.
TEST_F(JavaTest, ArgumentsThatFitNoMethodAreAnErrorNamingThem) {
    const struct {
        const char* name;
        java::JavaArgs args;
        const char* method;
        std::string expected;
    } cases[] = {
        {"too many", {1.0, 2.0, 3.0}, "pick", "no Java static method ardel.test.Overloads.pick taking (number, number, number)"},
        {"fraction into short", {1.5, 1.5, 1.0}, "floats", "taking (number, number, number)"},
        {"byte out of range", {1.0, 1.0, 300.0}, "floats", "taking (number, number, number)"},
        {"no such method", {}, "missing", "no Java static method ardel.test.Overloads.missing taking no arguments"},
        {"number for a text", {1.0}, "echo", "taking (number)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // The result is dropped because only the error matters; reaching the next line means
            // that some method accepted the arguments.
            Pick(c.args, c.method);
            ADD_FAILURE() << "no error";
        } catch (const java::JavaError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.expected));
        }
    }
}

TEST_F(JavaTest, TextsTravelAsUtf8BothWays) {
    // NUL and a character outside the BMP: JNI's own string form would change both.
    const std::string text = std::string("a\0b ", 4) + "\xF0\x9F\x98\x80 \xC3\xA9";
    // The text was built with an explicit length of 4 for its first part, since a plain literal
    // would end at the NUL after "a". The comparison covers the bytes after the NUL too, so a
    // conversion that stops there would fail.
    EXPECT_EQ(Pick({text}, "echo"), text);
    EXPECT_EQ(Pick({std::string("\xF0\x9F\x98\x80")}, "length"), "2") << "one emoji is two UTF-16 units";
    EXPECT_EQ(Pick({std::string()}, "echo"), "");
}

TEST_F(JavaTest, NullsComeBackEmpty) {
    // A null result is an empty handle, not a handle to something null, and converting it gives no
    // text at all, which differs from "".
    EXPECT_EQ(java::CallStatic(java::FindClass("ardel.test.Overloads"), "nothing", {}), nullptr);
    EXPECT_EQ(java::ToText(nullptr), std::nullopt);
}

TEST_F(JavaTest, JavaExceptionsBecomeErrorsWithTheJavaMessage) {
    try {
        Pick({std::string("the reason")}, "fail");
        ADD_FAILURE() << "no error";
    } catch (const java::JavaError& e) {
        // The message joins the called method, the exception's class and its own text. JNI keeps
        // an exception pending until it is cleared, and few calls are allowed before that, so the
        // plain call afterwards shows that the bridge has cleared it.
        EXPECT_STREQ(e.what(), "Java method ardel.test.Overloads.fail: java.lang.IllegalStateException: the reason");
    }
    // The VM goes on working after one.
    EXPECT_EQ(Pick({1.0}), "int 1");
}

TEST_F(JavaTest, ClassesAndFields) {
    // A class handle and an object handle have the same type, and isClass tells them apart. Static
    // reads need the former, while GetField accepts both.
    auto overloads = java::FindClass("ardel.test.Overloads");
    ASSERT_TRUE(overloads);
    EXPECT_TRUE(overloads->isClass());
    EXPECT_EQ(overloads->className(), "ardel.test.Overloads");
    EXPECT_EQ(java::ToText(java::GetStaticField(overloads, "counter")), "42") << "primitives come boxed";
    EXPECT_EQ(java::ToText(java::GetStaticField(overloads, "secret")), "hidden") << "private fields are read too";
    auto shared = java::GetStaticField(overloads, "shared");
    ASSERT_TRUE(shared);
    EXPECT_FALSE(shared->isClass());
    // Nested classes go by their binary name, with a dollar sign between outer and inner class.
    // FindClass expects the same form.
    EXPECT_EQ(shared->className(), "ardel.test.Overloads$Label");
    EXPECT_EQ(java::ToText(java::GetField(shared, "text")), "shared");
    EXPECT_EQ(java::ToText(java::GetField(shared, "kind")), "label") << "a static field through an object";
    // An instance method called through a handle that came from a field: with 2.0 passed as the
    // count, "shared" comes back in capitals twice.
    EXPECT_EQ(java::ToText(java::CallMethod(shared, "shout", {2.0})), "SHAREDSHARED");
    EXPECT_EQ(java::ToText(java::GetField(java::FindClass("ardel.test.Overloads$Label"), "kind")), "label");

    const struct {
        const char* name;
        // The call is stored as a function so that it runs inside the try block below, not while
        // the table is built. Some entries capture the handles above by reference, which is fine
        // because they run in the same scope.
        std::function<void()> call;
        std::string expected;
    } errors[] = {
        {"missing class", [] { java::FindClass("no.such.Thing"); }, "no Java class named 'no.such.Thing'"},
        {"slashed name", [] { java::FindClass("java/lang/String"); }, "is no Java class name"},
        {"missing field", [&] { java::GetStaticField(overloads, "nope"); }, "no Java field ardel.test.Overloads.nope"},
        {"instance field as static", [] { java::GetStaticField(java::FindClass("ardel.test.Overloads$Label"), "text"); },
         "Java field ardel.test.Overloads$Label.text is not static"},
        {"static read through an object", [&] { java::GetStaticField(shared, "text"); }, "needs a class handle"},
        {"null target", [] { java::GetField(nullptr, "text"); }, "the object is null"},
        {"missing constructor", [] { java::New(java::FindClass("ardel.test.Overloads$Label"), {}); },
         "no Java constructor ardel.test.Overloads$Label taking no arguments"},
    };
    for (const auto& c : errors) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const java::JavaError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.expected));
        }
    }
}

TEST_F(JavaTest, DroppingTheLastHandleReleasesTheJavaObject) {
    auto calls = java::FindClass("ardel.test.Calls");
    auto tracked = java::CallStatic(calls, "makeTracked", {});
    ASSERT_TRUE(tracked);
    // The copy shares the Java object with tracked. Resetting tracked therefore leaves it alive
    // ("false"), and only resetting the copy lets Java collect it ("true").
    auto copy = tracked;
    tracked.reset();
    EXPECT_EQ(java::ToText(java::CallStatic(calls, "collected", {})), "false") << "a holder is left";
    copy.reset();
    EXPECT_EQ(java::ToText(java::CallStatic(calls, "collected", {})), "true");
}

TEST_F(JavaTest, CallsFromAnotherThreadAreRefused) {
    std::string error;
    // The error is caught inside the thread, because an exception leaving a thread function would
    // end the process. String exists in every VM, so the refusal comes from the thread and not
    // from a missing class.
    std::thread other([&] {
        try {
            java::FindClass("java.lang.String");
        } catch (const java::JavaError& e) {
            error = e.what();
        }
    });
    // After the join the other thread no longer writes to error, so it can be read without a lock.
    other.join();
    EXPECT_EQ(error, "Java calls are made on the main thread only");
    EXPECT_TRUE(java::FindClass("java.lang.String")) << "the main thread still may";
}

TEST_F(JavaTest, TheClassPathIsFixedOnceTheVmRuns) {
    // Naming the same path again is allowed because it changes nothing. A different one throws,
    // and the check after it shows that the refused path was not stored.
    EXPECT_NO_THROW(java::SetClassPath(ARDEL_JAVA_STANDINS));
    EXPECT_THROW(java::SetClassPath("/elsewhere"), java::JavaError);
    EXPECT_EQ(java::ClassPath(), ARDEL_JAVA_STANDINS);
}

}  // namespace
}  // namespace ardel::javatest
