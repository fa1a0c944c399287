#pragma once
// Calls into Java through JNI. On a device the process already runs a Java
// VM; on a desktop the first call starts one inside the process (libjvm.so
// from JAVA_HOME, or else the JDK found at build time or the Debian
// default), with the class path set beforehand. The same code serves both.
//
// Classes are found by their dotted names ("java.lang.String"), fields and
// methods through reflection, so any public member is reached by name with
// the argument list a script gives (texts, numbers, booleans, handles); the
// method picked is the one whose parameters fit those values best. Java
// exceptions become JavaError with the Java message. Handles are global
// references, released when the last holder drops them.
//
// Main thread only: the first call makes its thread the one Java calls come
// from (the thread is attached to the VM as JNI requires); a call from any
// other thread is an error. Without a VM every call fails with one error
// naming what is missing.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ardel::engine::java {

class JavaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The engine's own Java class: the static field "currentActivity" and the
// native method deliverMessage(objectName, methodName, text).
inline constexpr const char* kPlayerClass = "ardel.engine.ArdelPlayer";

// One Java object (a class is an object too) held by a global reference.
class JavaObject {
public:
    JavaObject(void* globalRef, bool isClass) : m_ref(globalRef), m_isClass(isClass) {}
    ~JavaObject();
    JavaObject(const JavaObject&) = delete;
    JavaObject& operator=(const JavaObject&) = delete;

    // The jobject (a jclass when isClass()).
    void* ref() const { return m_ref; }
    bool isClass() const { return m_isClass; }
    // The class's name for a class, the object's class name otherwise.
    std::string className() const;
    // Object.toString().
    std::string ToString() const;

private:
    void* m_ref;
    bool m_isClass;
};

using JavaHandle = std::shared_ptr<JavaObject>;
using JavaArg = std::variant<std::string, double, bool, JavaHandle>;
using JavaArgs = std::vector<JavaArg>;

// The class path of a VM this process starts ("" by default: the current
// folder). Throws JavaError when a VM runs already with another class path.
void SetClassPath(std::string classPath);
std::string ClassPath();

// Starts (or finds) the VM; false, with the reason in *why, when there is none.
bool Available(std::string* why = nullptr);

// Every call below throws JavaError for a missing class, field or method, a
// Java exception, a call off the main thread, or a missing VM.
JavaHandle FindClass(std::string_view dottedName);
// A static field's value (primitives boxed), null as an empty handle.
JavaHandle GetStaticField(const JavaHandle& cls, std::string_view field);
// A field read through target: an instance (or static) field of an object;
// a static field when target is a class.
JavaHandle GetField(const JavaHandle& target, std::string_view field);
// A static method; its result boxed, empty for void and null.
JavaHandle CallStatic(const JavaHandle& cls, std::string_view method, const JavaArgs& args);
// An instance method of target (a static one when target is a class).
JavaHandle CallMethod(const JavaHandle& target, std::string_view method, const JavaArgs& args);
// new cls(args...).
JavaHandle New(const JavaHandle& cls, const JavaArgs& args);
// A result as text: a String as it is, another object through toString(),
// an empty handle as nullopt.
std::optional<std::string> ToText(const JavaHandle& value);

}  // namespace ardel::engine::java
