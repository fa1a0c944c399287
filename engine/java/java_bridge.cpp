/*
 * Lets the engine and its scripts use Java classes through JNI, or, in a build without Java,
 * answers the same calls with an error. The first call that needs Java finds or starts a VM,
 * caches the reflection classes and method ids, and installs the player class whose native method
 * posts messages to the engine. Later calls run on the thread that did this: they pick a member by
 * reflection, convert arguments and wrap results as handles. Java exceptions become JavaError.
 * Local references live in a LocalFrame, so what must survive a call is made global first.
 */
#include "engine/java/java_bridge.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <thread>
#include <utility>

#include "engine/base/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/messages.h"

#if ARDEL_WITH_JAVA
#include <dlfcn.h>
#include <jni.h>

#include "engine/java/player_class.inc"  // kPlayerClassBytes: the compiled ArdelPlayer.java
#endif

namespace ardel::engine::java {

#if !ARDEL_WITH_JAVA

namespace {
// Being noreturn lets the stubs below end in this call without returning a value.
[[noreturn]] void NoJava() {
    throw JavaError("Java is not available: this ardel was built without the Java bridge (ARDEL_WITH_JAVA=OFF)");
}
// The path is stored even without Java, so that setting and reading it back behave alike in both
// builds.
std::string& ClassPathSetting() {
    static std::string path;
    return path;
}
}  // namespace

JavaObject::~JavaObject() = default;
std::string JavaObject::className() const { NoJava(); }
std::string JavaObject::ToString() const { NoJava(); }
void SetClassPath(std::string classPath) { ClassPathSetting() = std::move(classPath); }
std::string ClassPath() { return ClassPathSetting(); }
// Reports the reason without throwing, so a caller can ask first and choose another way.
bool Available(std::string* why) {
    if (why) *why = "Java is not available: this ardel was built without the Java bridge (ARDEL_WITH_JAVA=OFF)";
    return false;
}
JavaHandle FindClass(std::string_view) { NoJava(); }
JavaHandle GetStaticField(const JavaHandle&, std::string_view) { NoJava(); }
JavaHandle GetField(const JavaHandle&, std::string_view) { NoJava(); }
JavaHandle CallStatic(const JavaHandle&, std::string_view, const JavaArgs&) { NoJava(); }
JavaHandle CallMethod(const JavaHandle&, std::string_view, const JavaArgs&) { NoJava(); }
JavaHandle New(const JavaHandle&, const JavaArgs&) { NoJava(); }
std::optional<std::string> ToText(const JavaHandle& value) {
    // A null value has no text and needs no VM, so it gets the same answer here as in a build with
    // Java.
    if (!value) return std::nullopt;
    NoJava();
}

#else

namespace {

constexpr jint kVersion = JNI_VERSION_1_8;
constexpr jint kStatic = 0x0008;  // java.lang.reflect.Modifier.STATIC

// What the bridge keeps of the VM: the VM, the thread Java calls come from,
// and the classes and method ids of java.lang and java.lang.reflect that
// every call uses (global references, valid on every thread).
struct Vm {
    JavaVM* vm = nullptr;
    bool ownVm = false;  // started by this process (not found running)
    // Set before the start is attempted, so the VM is started at most once in a process.
    bool tried = false;
    // Not empty once a start has failed. Started throws this text again on each later call.
    std::string failure;
    // Used when this process starts the VM itself; a VM found running keeps the path it has.
    std::string classPath;
    // The thread that made the first call needing Java. MainEnv refuses the others.
    std::thread::id mainThread;

    jclass cObject{}, cClass{}, cString{}, cThrowable{}, cTargetException{}, cNoClassDef{}, cMethod{}, cField{},
        cConstructor{}, cAccessible{}, cClassLoader{}, cBoolean{}, cInteger{}, cLong{}, cDouble{}, cFloat{},
        cShort{}, cByte{}, cCharacter{}, cIllegalState{};
    // The class objects of the primitives, such as int.class, which differ from the wrapper
    // classes: a parameter declared int matches tInt and one declared Integer matches cInteger.
    jobject tBoolean{}, tInt{}, tLong{}, tDouble{}, tFloat{}, tShort{}, tByte{}, tChar{};
    jstring utf8{};
    jmethodID getName{}, getMethods{}, getConstructors{}, getField{}, getDeclaredField{}, getSuperclass{},
        isAssignableFrom{}, isInstance{}, getClass{}, toString{}, methodName{}, methodParams{}, methodModifiers{},
        invoke{}, ctorParams{}, newInstance{}, trySetAccessible{}, fieldModifiers{}, getCause{},
        stringFromBytes{}, stringGetBytes{}, systemLoader{}, boolOf{}, intOf{}, longOf{}, doubleOf{}, floatOf{},
        shortOf{}, byteOf{}, charOf{}, fieldType{}, getDeclaringClass{};
};

Vm& TheVm() {
    static Vm vm;
    return vm;
}

// A JNIEnv belongs to one thread, so it is asked for at each call and not stored in Vm.
JNIEnv* EnvOf(JavaVM* vm) {
    JNIEnv* env = nullptr;
    const jint got = vm->GetEnv(reinterpret_cast<void**>(&env), kVersion);
    if (got == JNI_EDETACHED) {
        // A VM found running (the app inside Java) has not seen this thread yet.
        if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) {
            throw JavaError("Java: cannot attach the main thread to the Java VM");
        }
    } else if (got != JNI_OK) {
        // JNI packs the version with the major number in the upper 16 bits: 0x00010008 gives 1 and
        // 8, printed as "1.8".
        throw JavaError("Java: the Java VM does not offer JNI " + std::to_string(kVersion >> 16) + "." +
                        std::to_string(kVersion & 0xffff));
    }
    return env;
}

// Local references of one bridge call, all dropped when it returns.
class LocalFrame {
public:
    // The capacity is the number of local references the VM guarantees room for. Code that walks
    // long lists still deletes its references as it goes.
    explicit LocalFrame(JNIEnv* env, jint capacity = 32) : m_env(env) {
        if (env->PushLocalFrame(capacity) != 0) {
            env->ExceptionClear();
            throw JavaError("Java: out of memory for local references");
        }
    }
    // Runs on a throw as well. Passing null means that no local reference is carried out of the
    // frame, so a result has to go through Wrap before the frame ends.
    ~LocalFrame() { m_env->PopLocalFrame(nullptr); }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;

private:
    JNIEnv* m_env;
};

// Declared ahead because the two depend on each other: TakeException reads texts with it, and it
// reports errors through Check and TakeException.
std::optional<std::string> FromJString(JNIEnv* env, jstring s);

// The pending exception's text ("java.lang.IllegalStateException: boom"),
// cleared; the cause of an InvocationTargetException, which is what the
// called method threw.
std::string TakeException(JNIEnv* env) {
    jthrowable t = env->ExceptionOccurred();
    // Cleared before anything else is called, since most JNI functions must not be used while an
    // exception is pending.
    env->ExceptionClear();
    if (!t) return "a Java error";
    Vm& v = TheVm();
    // The cached class is null while CacheTypes is still filling the table, and an exception can
    // come that early. The test of toString below is there for the same reason.
    if (v.cTargetException && env->IsInstanceOf(t, v.cTargetException)) {
        auto cause = static_cast<jthrowable>(env->CallObjectMethod(t, v.getCause));
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
        } else if (cause) {
            t = cause;
        }
    }
    if (!v.toString) return "a Java exception";
    auto text = static_cast<jstring>(env->CallObjectMethod(t, v.toString));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return "a Java exception";
    }
    // Reading the text can fail in turn. That second error is dropped for a general text, so the
    // caller still throws with its own context.
    try {
        return FromJString(env, text).value_or("a Java exception");
    } catch (const JavaError&) {
        return "a Java exception";
    }
}

// Belongs after a JNI call that can raise a Java exception, before its result is used. It clears
// the exception and throws a JavaError such as "Java new a.B: java.lang.IllegalStateException:
// boom".
void Check(JNIEnv* env, const std::string& context) {
    if (env->ExceptionCheck()) throw JavaError(context + ": " + TakeException(env));
}

std::optional<std::string> FromJString(JNIEnv* env, jstring s) {
    if (!s) return std::nullopt;
    // Real UTF-8 (JNI's own form is modified UTF-8: other NULs and emoji).
    auto bytes = static_cast<jbyteArray>(env->CallObjectMethod(s, TheVm().stringGetBytes, TheVm().utf8));
    Check(env, "Java: reading a text");
    const jsize n = env->GetArrayLength(bytes);
    // The length comes from the array, so a text with NUL characters inside arrives whole.
    std::string out(static_cast<std::size_t>(n), '\0');
    if (n > 0) env->GetByteArrayRegion(bytes, 0, n, reinterpret_cast<jbyte*>(out.data()));
    // Freed here and not left to the frame, because Invoke reads the name of each public method of
    // a class this way.
    env->DeleteLocalRef(bytes);
    return out;
}

jstring ToJString(JNIEnv* env, std::string_view text) {
    // JNI lengths are signed 32-bit, so a size above 2147483647 would turn into a wrong one in the
    // cast below.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<jsize>::max())) {
        throw JavaError("Java: a text of " + std::to_string(text.size()) + " bytes is too long");
    }
    const auto n = static_cast<jsize>(text.size());
    jbyteArray bytes = env->NewByteArray(n);
    Check(env, "Java: passing a text");
    if (n > 0) env->SetByteArrayRegion(bytes, 0, n, reinterpret_cast<const jbyte*>(text.data()));
    auto s = static_cast<jstring>(env->NewObject(TheVm().cString, TheVm().stringFromBytes, bytes, TheVm().utf8));
    Check(env, "Java: passing a text");
    env->DeleteLocalRef(bytes);
    return s;
}

// A class found by FindClass is a local reference that ends with its frame. The global copy stays
// valid on any thread and keeps the class loaded, which the cached method ids need.
jclass GlobalClass(JNIEnv* env, const char* name) {
    jclass local = env->FindClass(name);
    if (!local) {
        env->ExceptionClear();
        throw JavaError(std::string("Java: the Java VM has no class ") + name);
    }
    auto global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return global;
}

// The error text joins name and signature, for example "the Java VM lacks
// getName()Ljava/lang/String;". The pending exception is cleared so that the next JNI call is
// allowed.
jmethodID Method(JNIEnv* env, jclass cls, const char* name, const char* sig, bool isStatic = false) {
    jmethodID id = isStatic ? env->GetStaticMethodID(cls, name, sig) : env->GetMethodID(cls, name, sig);
    if (!id) {
        env->ExceptionClear();
        throw JavaError(std::string("Java: the Java VM lacks ") + name + sig);
    }
    return id;
}

// Each wrapper class holds its primitive's class object in the static field TYPE: Integer.TYPE is
// int.class. FindClass cannot look up primitives by name.
jobject PrimitiveType(JNIEnv* env, jclass wrapper) {
    jfieldID id = env->GetStaticFieldID(wrapper, "TYPE", "Ljava/lang/Class;");
    Check(env, "Java: reading a primitive type");
    return env->NewGlobalRef(env->GetStaticObjectField(wrapper, id));
}

// Order matters: the classes come first because method ids and TYPE fields are looked up on them.
// A throw part way leaves later entries null, and Started then records the failure, so the
// half-filled table is not used for calls.
void CacheTypes(Vm& v, JNIEnv* env) {
    LocalFrame frame(env);
    v.cObject = GlobalClass(env, "java/lang/Object");
    v.cClass = GlobalClass(env, "java/lang/Class");
    v.cString = GlobalClass(env, "java/lang/String");
    v.cThrowable = GlobalClass(env, "java/lang/Throwable");
    v.cTargetException = GlobalClass(env, "java/lang/reflect/InvocationTargetException");
    v.cNoClassDef = GlobalClass(env, "java/lang/NoClassDefFoundError");
    v.cMethod = GlobalClass(env, "java/lang/reflect/Method");
    v.cField = GlobalClass(env, "java/lang/reflect/Field");
    v.cConstructor = GlobalClass(env, "java/lang/reflect/Constructor");
    v.cAccessible = GlobalClass(env, "java/lang/reflect/AccessibleObject");
    v.cClassLoader = GlobalClass(env, "java/lang/ClassLoader");
    v.cBoolean = GlobalClass(env, "java/lang/Boolean");
    v.cInteger = GlobalClass(env, "java/lang/Integer");
    v.cLong = GlobalClass(env, "java/lang/Long");
    v.cDouble = GlobalClass(env, "java/lang/Double");
    v.cFloat = GlobalClass(env, "java/lang/Float");
    v.cShort = GlobalClass(env, "java/lang/Short");
    v.cByte = GlobalClass(env, "java/lang/Byte");
    v.cCharacter = GlobalClass(env, "java/lang/Character");
    v.cIllegalState = GlobalClass(env, "java/lang/IllegalStateException");

    v.getName = Method(env, v.cClass, "getName", "()Ljava/lang/String;");
    v.getMethods = Method(env, v.cClass, "getMethods", "()[Ljava/lang/reflect/Method;");
    v.getConstructors = Method(env, v.cClass, "getConstructors", "()[Ljava/lang/reflect/Constructor;");
    v.getField = Method(env, v.cClass, "getField", "(Ljava/lang/String;)Ljava/lang/reflect/Field;");
    v.getDeclaredField = Method(env, v.cClass, "getDeclaredField", "(Ljava/lang/String;)Ljava/lang/reflect/Field;");
    v.getSuperclass = Method(env, v.cClass, "getSuperclass", "()Ljava/lang/Class;");
    v.isAssignableFrom = Method(env, v.cClass, "isAssignableFrom", "(Ljava/lang/Class;)Z");
    v.isInstance = Method(env, v.cClass, "isInstance", "(Ljava/lang/Object;)Z");
    v.getClass = Method(env, v.cObject, "getClass", "()Ljava/lang/Class;");
    v.toString = Method(env, v.cObject, "toString", "()Ljava/lang/String;");
    v.methodName = Method(env, v.cMethod, "getName", "()Ljava/lang/String;");
    v.methodParams = Method(env, v.cMethod, "getParameterTypes", "()[Ljava/lang/Class;");
    v.methodModifiers = Method(env, v.cMethod, "getModifiers", "()I");
    v.invoke = Method(env, v.cMethod, "invoke", "(Ljava/lang/Object;[Ljava/lang/Object;)Ljava/lang/Object;");
    v.ctorParams = Method(env, v.cConstructor, "getParameterTypes", "()[Ljava/lang/Class;");
    v.newInstance = Method(env, v.cConstructor, "newInstance", "([Ljava/lang/Object;)Ljava/lang/Object;");
    // This method came with Java 9, so a Java 8 VM is refused here although it satisfies kVersion.
    v.trySetAccessible = Method(env, v.cAccessible, "trySetAccessible", "()Z");
        v.fieldModifiers = Method(env, v.cField, "getModifiers", "()I");
    v.fieldType = Method(env, v.cField, "getType", "()Ljava/lang/Class;");
    v.getDeclaringClass = Method(env, v.cField, "getDeclaringClass", "()Ljava/lang/Class;");
    v.charOf = Method(env, v.cCharacter, "valueOf", "(C)Ljava/lang/Character;", true);
    v.getCause = Method(env, v.cThrowable, "getCause", "()Ljava/lang/Throwable;");
    // JNI names constructors <init> and gives them the return type V.
    v.stringFromBytes = Method(env, v.cString, "<init>", "([BLjava/lang/String;)V");
    v.stringGetBytes = Method(env, v.cString, "getBytes", "(Ljava/lang/String;)[B");
    v.systemLoader = Method(env, v.cClassLoader, "getSystemClassLoader", "()Ljava/lang/ClassLoader;", true);
    v.boolOf = Method(env, v.cBoolean, "valueOf", "(Z)Ljava/lang/Boolean;", true);
    v.intOf = Method(env, v.cInteger, "valueOf", "(I)Ljava/lang/Integer;", true);
    v.longOf = Method(env, v.cLong, "valueOf", "(J)Ljava/lang/Long;", true);
    v.doubleOf = Method(env, v.cDouble, "valueOf", "(D)Ljava/lang/Double;", true);
    v.floatOf = Method(env, v.cFloat, "valueOf", "(F)Ljava/lang/Float;", true);
    v.shortOf = Method(env, v.cShort, "valueOf", "(S)Ljava/lang/Short;", true);
    v.byteOf = Method(env, v.cByte, "valueOf", "(B)Ljava/lang/Byte;", true);

    v.tBoolean = PrimitiveType(env, v.cBoolean);
    v.tInt = PrimitiveType(env, v.cInteger);
    v.tLong = PrimitiveType(env, v.cLong);
    v.tDouble = PrimitiveType(env, v.cDouble);
    v.tFloat = PrimitiveType(env, v.cFloat);
    v.tShort = PrimitiveType(env, v.cShort);
    v.tByte = PrimitiveType(env, v.cByte);
    v.tChar = PrimitiveType(env, v.cCharacter);
    jstring utf8 = env->NewStringUTF("UTF-8");
    Check(env, "Java: start-up");
    // The local string goes away with this function's frame, while the text conversions need it
    // for as long as the VM is used.
    v.utf8 = static_cast<jstring>(env->NewGlobalRef(utf8));
}

// ArdelPlayer.deliverMessage: any Java thread hands a message to the running
// engine, which delivers it on its main thread.
void JNICALL DeliverMessageNative(JNIEnv* env, jclass, jstring object, jstring method, jstring text) {
    // No C++ exception may pass into the Java code that called this, so it is caught and raised as
    // an IllegalStateException. The function works with the env it was given, not MainEnv, because
    // the caller can be any Java thread.
    try {
        auto objectName = FromJString(env, object);
        auto methodName = FromJString(env, method);
        if (!objectName || !methodName) {
            env->ThrowNew(TheVm().cIllegalState, "deliverMessage needs an object name and a method name");
            return;
        }
        // A null text is allowed and is posted as a message without a value; the two names are
        // required.
        auto message = FromJString(env, text);
        Engine* engine = Engine::CurrentOrNull();
        if (!engine) {
            // Java code can call at a time when no engine runs. That is logged and dropped, with
            // no exception thrown into the caller.
            Log::Warning("message " + *objectName + "." + *methodName + " dropped: no engine is running");
            return;
        }
        PostMessage(*engine, std::move(*objectName), std::move(*methodName), std::move(message));
    } catch (const std::exception& e) {
        // If a Java exception is pending already, it stays the one the caller sees.
        if (!env->ExceptionCheck()) env->ThrowNew(TheVm().cIllegalState, e.what());
    }
}

// The engine's class comes compiled into the library, so no class path has
// to carry it; a class path (or an app) that has it already wins.
void InstallPlayerClass(Vm& v, JNIEnv* env) {
    LocalFrame frame(env);
    jclass player = env->FindClass("ardel/engine/ArdelPlayer");
    if (!player) {
        env->ExceptionClear();
        // Defined in the system class loader, the one FindClass uses for a native thread without
        // Java frames, so scripts and classes on the class path find the same class.
        jobject loader = env->CallStaticObjectMethod(v.cClassLoader, v.systemLoader);
        Check(env, "Java: start-up");
        player = env->DefineClass("ardel/engine/ArdelPlayer", loader, reinterpret_cast<const jbyte*>(kPlayerClassBytes),
                                  static_cast<jsize>(sizeof kPlayerClassBytes));
        Check(env, std::string("Java: defining ") + kPlayerClass);
    }
    JNINativeMethod native{const_cast<char*>("deliverMessage"),
                           const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
                           reinterpret_cast<void*>(&DeliverMessageNative)};
    // Binds the method by pointer, so the VM does not search the loaded libraries for a symbol
    // with a name made from the class. It must be done before Java calls deliverMessage, or that
    // call fails with an UnsatisfiedLinkError.
    env->RegisterNatives(player, &native, 1);
    Check(env, std::string("Java: registering ") + kPlayerClass + ".deliverMessage");
}

// libjvm.so: JAVA_HOME's when it is set (it says which VM is wanted, so no
// other one is tried), else the build's JDK, else Debian's default.
void* OpenLibJvm(std::string& where) {
    std::vector<std::filesystem::path> candidates;
    std::string looked;
    const char* home = std::getenv("JAVA_HOME");
    // An empty JAVA_HOME counts as unset.
    if (home && *home) {
        candidates.push_back(std::filesystem::path(home) / "lib/server/libjvm.so");
        looked = "JAVA_HOME (" + std::string(home) + "/lib/server)";
    } else {
#ifdef ARDEL_JAVA_HOME
        candidates.push_back(std::filesystem::path(ARDEL_JAVA_HOME) / "lib/server/libjvm.so");
#endif
        candidates.push_back("/usr/lib/jvm/default-java/lib/server/libjvm.so");
        for (const auto& c : candidates) looked += (looked.empty() ? "" : ", ") + c.parent_path().string();
    }
    for (const auto& c : candidates) {
        std::error_code ec;
        // A missing file moves on to the next candidate. One that is there but does not load ends
        // the search with its own error, so a broken installation is not hidden behind another
        // one.
        if (!std::filesystem::is_regular_file(c, ec)) continue;
        void* lib = dlopen(c.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* err = dlerror();
            throw JavaError("Java is not available: cannot load " + c.string() + ": " + (err ? err : "?"));
        }
        where = c.string();
        // The handle stays open for the rest of the process, since the VM runs from this library.
        return lib;
    }
    throw JavaError("Java is not available: no libjvm.so in " + looked +
                    " (set JAVA_HOME to a Java 17 JDK or JRE; Debian: openjdk-17-jdk-headless)");
}

void Create(Vm& v) {
    using CreatedVms = jint(JNICALL*)(JavaVM**, jsize, jsize*);
    using CreateVm = jint(JNICALL*)(JavaVM**, void**, void*);
    // The app may run inside Java already (a device): use that VM.
    if (auto created = reinterpret_cast<CreatedVms>(dlsym(RTLD_DEFAULT, "JNI_GetCreatedJavaVMs"))) {
        JavaVM* running = nullptr;
        jsize count = 0;
        // Finding no VM is no error; v.vm stays null and the block below starts one.
        if (created(&running, 1, &count) == JNI_OK && count > 0) v.vm = running;
    }
    if (!v.vm) {
        std::string where;
        void* lib = OpenLibJvm(where);
        auto create = reinterpret_cast<CreateVm>(dlsym(lib, "JNI_CreateJavaVM"));
        if (!create) throw JavaError("Java is not available: " + where + " has no JNI_CreateJavaVM");
        // The option points into this string's buffer, so the string must live, unchanged, until
        // the VM has been created. Without a class path the current directory is used, written as
        // ".".
        std::string classPath = "-Djava.class.path=" + (v.classPath.empty() ? std::string(".") : v.classPath);
        // -Xrs: the VM leaves SIGINT and SIGTERM to the program that hosts it.
        JavaVMOption options[2];
        options[0].optionString = classPath.data();
        options[0].extraInfo = nullptr;
        options[1].optionString = const_cast<char*>("-Xrs");
        options[1].extraInfo = nullptr;
        JavaVMInitArgs args{};
        args.version = kVersion;
        args.nOptions = 2;
        args.options = options;
        // An option the VM does not know makes the start fail instead of being skipped.
        args.ignoreUnrecognized = JNI_FALSE;
        JNIEnv* env = nullptr;
        const jint started = create(&v.vm, reinterpret_cast<void**>(&env), &args);
        if (started != JNI_OK) {
            // SetClassPath and the destructor of JavaObject take a pointer that is not null as a
            // running VM, so it is reset after a failed start.
            v.vm = nullptr;
            throw JavaError("Java is not available: the Java VM of " + where + " did not start (JNI error " +
                            std::to_string(started) + ")");
        }
        v.ownVm = true;
    }
    v.mainThread = std::this_thread::get_id();
    JNIEnv* env = EnvOf(v.vm);
    // The types come first: InstallPlayerClass needs the cached class loader, and errors need the
    // cached methods for their text.
    CacheTypes(v, env);
    InstallPlayerClass(v, env);
}

// The VM, started on first use; the error of a start that failed stays.
Vm& Started() {
    Vm& v = TheVm();
    // The stored failure is tested before the flag, because the flag is set after a failed start
    // as well. Setting JAVA_HOME afterwards therefore has no effect until the program is
    // restarted.
    if (!v.failure.empty()) throw JavaError(v.failure);
    if (v.tried) return v;
    v.tried = true;
    try {
        Create(v);
    } catch (const JavaError& e) {
        v.failure = e.what();
        throw;
    } catch (const std::exception& e) {
        v.failure = std::string("Java is not available: ") + e.what();
        throw JavaError(v.failure);
    }
    return v;
}

JNIEnv* MainEnv() {
    // Starting comes before the thread check, since the start is what sets mainThread. The first
    // caller decides which thread counts as the main one.
    Vm& v = Started();
    if (std::this_thread::get_id() != v.mainThread) throw JavaError("Java calls are made on the main thread only");
    return EnvOf(v.vm);
}

// Turns a local reference into a handle that outlives the frame. Java null, and so the result of a
// void method, becomes a null handle. The JavaObject owns the global reference and deletes it in
// its destructor.
JavaHandle Wrap(JNIEnv* env, jobject local) {
    if (!local) return nullptr;
    const bool isClass = env->IsInstanceOf(local, TheVm().cClass);
    jobject global = env->NewGlobalRef(local);
    if (!global) throw JavaError("Java: out of memory for a handle");
    return std::make_shared<JavaObject>(global, isClass);
}

std::string NameOf(JNIEnv* env, jobject cls) {
    auto name = static_cast<jstring>(env->CallObjectMethod(cls, TheVm().getName));
    Check(env, "Java: reading a class name");
    return FromJString(env, name).value_or("?");
}

// A class handle stands for the class itself, so members are looked up in that class and not in
// java.lang.Class. The result is either the handle's own reference or a new local one, so callers
// must not delete it.
jclass ClassOf(JNIEnv* env, const JavaObject& target) {
    if (target.isClass()) return static_cast<jclass>(target.ref());
    return env->GetObjectClass(static_cast<jobject>(target.ref()));
}

const JavaObject& Need(const JavaHandle& handle, const char* what) {
    if (!handle) throw JavaError(std::string("Java: ") + what + " is null");
    return *handle;
}

// Lets invoke reach a public method declared in a class that is not public, as iterators of the
// Java collections are. A refusal is ignored here; the call itself then reports the problem.
void MakeAccessible(JNIEnv* env, jobject member) {
    env->CallBooleanMethod(member, TheVm().trySetAccessible);
    if (env->ExceptionCheck()) env->ExceptionClear();
}

// A public field of the class (or one it inherits), else a declared one up
// the superclass chain.
jobject FindField(JNIEnv* env, jclass cls, std::string_view name) {
    Vm& v = TheVm();
    jstring jname = ToJString(env, name);
    jobject field = env->CallObjectMethod(cls, v.getField, jname);
    if (!env->ExceptionCheck() && field) return field;
    // A failed lookup raises NoSuchFieldException, which is the normal way on to the search below
    // and must be cleared first.
    env->ExceptionClear();
    // Starts at the class itself and ends when getSuperclass gives null, after Object. A field
    // declared in a subclass is found before one of the same name higher up.
    for (jobject c = cls; c;) {
        field = env->CallObjectMethod(c, v.getDeclaredField, jname);
        if (!env->ExceptionCheck() && field) return field;
        env->ExceptionClear();
        c = env->CallObjectMethod(c, v.getSuperclass);
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
            break;
        }
    }
    return nullptr;
}

// Two references to one object can have different values, so comparing them with == would miss
// matches.
bool Same(JNIEnv* env, jobject a, jobject b) { return env->IsSameObject(a, b); }

// Reads through JNI rather than Field.get: JNI reads any field, where
// reflection from a native thread without Java frames reaches public ones only.
JavaHandle ReadField(JNIEnv* env, jclass cls, jobject target, std::string_view name, bool needStatic) {
    Vm& v = TheVm();
    const std::string where = NameOf(env, cls) + "." + std::string(name);
    jobject field = FindField(env, cls, name);
    if (!field) throw JavaError("no Java field " + where);
    const jint modifiers = env->CallIntMethod(field, v.fieldModifiers);
    Check(env, "Java field " + where);
    const bool isStatic = (modifiers & kStatic) != 0;
    // Without an object there is nothing to read an instance field from. The other way round is
    // accepted: a static field can be read through an object handle.
    if (needStatic && !isStatic) throw JavaError("Java field " + where + " is not static");
    jobject type = env->CallObjectMethod(field, v.fieldType);
    Check(env, "Java field " + where);
    jfieldID id = env->FromReflectedField(field);
    // A static field is read from the class that declares it, which can be a superclass of cls. An
    // instance field is read from the target, so no owner is needed.
    jclass owner = isStatic ? static_cast<jclass>(env->CallObjectMethod(field, v.getDeclaringClass)) : nullptr;
    Check(env, "Java field " + where);
    // Primitives come boxed, as Field.get gives them.
#define ARDEL_READ(Type) (isStatic ? env->GetStatic##Type##Field(owner, id) : env->Get##Type##Field(target, id))
    jobject value = nullptr;
    // JNI has a separate getter for each primitive type and using the wrong one is undefined, so
    // the declared type picks the getter and the matching valueOf.
    if (Same(env, type, v.tInt)) {
        value = env->CallStaticObjectMethod(v.cInteger, v.intOf, ARDEL_READ(Int));
    } else if (Same(env, type, v.tLong)) {
        value = env->CallStaticObjectMethod(v.cLong, v.longOf, ARDEL_READ(Long));
    } else if (Same(env, type, v.tDouble)) {
        value = env->CallStaticObjectMethod(v.cDouble, v.doubleOf, ARDEL_READ(Double));
    } else if (Same(env, type, v.tFloat)) {
        value = env->CallStaticObjectMethod(v.cFloat, v.floatOf, ARDEL_READ(Float));
    } else if (Same(env, type, v.tBoolean)) {
        value = env->CallStaticObjectMethod(v.cBoolean, v.boolOf, ARDEL_READ(Boolean));
    } else if (Same(env, type, v.tShort)) {
        value = env->CallStaticObjectMethod(v.cShort, v.shortOf, ARDEL_READ(Short));
    } else if (Same(env, type, v.tByte)) {
        value = env->CallStaticObjectMethod(v.cByte, v.byteOf, ARDEL_READ(Byte));
    } else if (Same(env, type, v.tChar)) {
        value = env->CallStaticObjectMethod(v.cCharacter, v.charOf, ARDEL_READ(Char));
    } else {
        value = ARDEL_READ(Object);
    }
#undef ARDEL_READ
    Check(env, "Java field " + where);
    return Wrap(env, value);
}

// How a script value travels into a parameter: the boxed value that
// Method.invoke unboxes (or passes) for it.
enum class Box { None, Bool, Int, Long, Double, Float, Short, Byte, Any, Text, Object };

// The match of one argument with one parameter. Choose adds up the scores over a member's
// parameters and passes the boxes on to ArgArray.
struct Fit {
    int score = -1;  // -1: does not fit
    Box box = Box::None;
};

// NaN fails the first comparison and the infinities fail the range. Checking here matters because
// converting a double that is out of range to an integer is undefined in C++.
bool Whole(double d, double lo, double hi) { return std::trunc(d) == d && d >= lo && d <= hi; }
// 2^63 itself is a double but no long.
bool WholeLong(double d) { return std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0; }

// True for the wrapper's own class and for what it extends or implements: Object, Number and
// Comparable all accept an Integer.
bool Accepts(JNIEnv* env, jobject param, jclass wrapper) {
    const bool ok = env->CallBooleanMethod(param, TheVm().isAssignableFrom, wrapper);
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return false;
    }
    return ok;
}

// Higher fits better: the exact type, then the nearest (int before long
// before double for whole numbers), then Object-like parameters.
Fit FitOf(JNIEnv* env, jobject param, const JavaArg& arg) {
    Vm& v = TheVm();
    constexpr double kInt = 2147483647.0;
    const auto is = [&](jobject primitive, jclass wrapper) {
        return Same(env, param, primitive) || Same(env, param, wrapper);
    };
    if (const auto* text = std::get_if<std::string>(&arg)) {
        (void)text;
        // A String parameter wins over CharSequence or Object, which also take a text but score 1.
        if (Same(env, param, v.cString)) return {4, Box::Text};
        if (Accepts(env, param, v.cString)) return {1, Box::Text};
        return {};
    }
    if (const auto* flag = std::get_if<bool>(&arg)) {
        (void)flag;
        if (is(v.tBoolean, v.cBoolean)) return {4, Box::Bool};
        if (Accepts(env, param, v.cBoolean)) return {1, Box::Bool};
        return {};
    }
    if (const auto* number = std::get_if<double>(&arg)) {
        const double d = *number;
        // For 3 an int parameter scores 4, long 3, double 2 and float 1. For 3000000000 int does
        // not fit and long wins with 3. For 2.5 double scores 4 and the whole types drop out. The
        // answer is returned at once, so a number that does not fit an Integer parameter is not
        // tried again by the general test below.
        if (is(v.tInt, v.cInteger)) return Whole(d, -kInt - 1, kInt) ? Fit{4, Box::Int} : Fit{};
        if (is(v.tLong, v.cLong)) return WholeLong(d) ? Fit{3, Box::Long} : Fit{};
        if (is(v.tDouble, v.cDouble)) return {std::trunc(d) == d ? 2 : 4, Box::Double};
        if (is(v.tFloat, v.cFloat)) return {1, Box::Float};
        if (is(v.tShort, v.cShort)) return Whole(d, -32768, 32767) ? Fit{1, Box::Short} : Fit{};
        if (is(v.tByte, v.cByte)) return Whole(d, -128, 127) ? Fit{1, Box::Byte} : Fit{};
        // A parameter that takes both Integer and Double, such as Object or Number. The boxed type
        // is left to Boxed, which looks at the value.
        if (Accepts(env, param, v.cInteger) && Accepts(env, param, v.cDouble)) return {1, Box::Any};
        return {};
    }
    const auto& handle = std::get<JavaHandle>(arg);
    if (!handle) {
        // null goes to any reference parameter.
        for (jobject primitive : {v.tBoolean, v.tInt, v.tLong, v.tDouble, v.tFloat, v.tShort, v.tByte}) {
            if (Same(env, param, primitive)) return {};
        }
        return {1, Box::Object};
    }
    jobject obj = static_cast<jobject>(handle->ref());
    const bool fits = env->CallBooleanMethod(param, v.isInstance, obj);
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return {};
    }
    if (!fits) return {};
    jclass own = env->GetObjectClass(obj);
    const bool exact = Same(env, own, param);
    env->DeleteLocalRef(own);
    // An object of exactly the parameter's class scores 4, one of a subclass or implementing class
    // 3, so an overload for the object's own class is preferred.
    return {exact ? 4 : 3, Box::Object};
}

// The box must come from FitOf for the same argument: std::get throws on another kind of value,
// and the narrowing casts count on the range checks made there. Apart from null, the result is a
// local reference that the caller frees.
jobject Boxed(JNIEnv* env, Box box, const JavaArg& arg) {
    Vm& v = TheVm();
    switch (box) {
        case Box::Text: return ToJString(env, std::get<std::string>(arg));
        case Box::Bool: return env->CallStaticObjectMethod(v.cBoolean, v.boolOf, jboolean(std::get<bool>(arg)));
        case Box::Int: return env->CallStaticObjectMethod(v.cInteger, v.intOf, jint(std::get<double>(arg)));
        case Box::Long: return env->CallStaticObjectMethod(v.cLong, v.longOf, jlong(std::get<double>(arg)));
        case Box::Double: return env->CallStaticObjectMethod(v.cDouble, v.doubleOf, jdouble(std::get<double>(arg)));
        case Box::Float: return env->CallStaticObjectMethod(v.cFloat, v.floatOf, jfloat(std::get<double>(arg)));
        case Box::Short: return env->CallStaticObjectMethod(v.cShort, v.shortOf, jshort(std::get<double>(arg)));
        case Box::Byte: return env->CallStaticObjectMethod(v.cByte, v.byteOf, jbyte(std::get<double>(arg)));
        case Box::Any: {
            // Whole numbers as Integer (Long beyond its range), others as Double.
            const double d = std::get<double>(arg);
            // 5 goes over as an Integer, 5000000000 as a Long, and 2.5 or 1e300 as a Double.
            if (Whole(d, -2147483648.0, 2147483647.0)) return Boxed(env, Box::Int, arg);
            if (WholeLong(d)) return Boxed(env, Box::Long, arg);
            return Boxed(env, Box::Double, arg);
        }
        case Box::Object: {
            const auto& h = std::get<JavaHandle>(arg);
            // A new local reference, so that ArgArray can delete it like the others without
            // touching the handle's global one.
            return h ? env->NewLocalRef(static_cast<jobject>(h->ref())) : nullptr;
        }
        case Box::None: break;
    }
    return nullptr;
}

// Names the kinds of the arguments for an error message: a text and a number give "(text,
// number)".
std::string Describe(const JavaArgs& args) {
    if (args.empty()) return "no arguments";
    std::string out = "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) out += ", ";
        const auto& a = args[i];
        out += std::holds_alternative<std::string>(a) ? "text"
               : std::holds_alternative<double>(a)    ? "number"
               : std::holds_alternative<bool>(a)      ? "boolean"
                                                      : "handle";
    }
    return out + ")";
}

// The result of Choose. A null member means that nothing fits; otherwise boxes holds one entry for
// each argument, in order.
struct Chosen {
    jobject member = nullptr;
    std::vector<Box> boxes;
};

// The member (method or constructor) of `members` whose parameters fit the
// arguments best; the first of equals.
Chosen Choose(JNIEnv* env, jobjectArray members, jmethodID paramsOf, const JavaArgs& args,
              const std::function<bool(jobject)>& eligible) {
    Chosen best;
    // Starts below 0 so that a member without parameters, whose score is 0, can win a call without
    // arguments.
    int bestScore = -1;
    const jsize n = env->GetArrayLength(members);
    for (jsize i = 0; i < n; ++i) {
        jobject member = env->GetObjectArrayElement(members, i);
        if (!eligible(member)) {
            // References are deleted while looping because a class can have far more methods than
            // the frame has room for.
            env->DeleteLocalRef(member);
            continue;
        }
        auto params = static_cast<jobjectArray>(env->CallObjectMethod(member, paramsOf));
        Check(env, "Java: reading parameters");
        // A Java varargs method shows its array as one parameter, so it is matched by one
        // argument, an array handle, and not by a list of values.
        if (env->GetArrayLength(params) != static_cast<jsize>(args.size())) {
            env->DeleteLocalRef(params);
            env->DeleteLocalRef(member);
            continue;
        }
        int score = 0;
        std::vector<Box> boxes;
        for (std::size_t k = 0; k < args.size() && score >= 0; ++k) {
            jobject param = env->GetObjectArrayElement(params, static_cast<jsize>(k));
            const Fit fit = FitOf(env, param, args[k]);
            env->DeleteLocalRef(param);
            if (fit.score < 0) {
                // One argument that does not fit rules the member out: the loop stops and -1
                // cannot beat bestScore.
                score = -1;
            } else {
                score += fit.score;
                boxes.push_back(fit.box);
            }
        }
        env->DeleteLocalRef(params);
        // The scores add up: for (3, "a"), f(long, String) gets 3 + 4 = 7 and beats f(int, Object)
        // with 4 + 1 = 5. The strict comparison keeps the earlier member when two are equal.
        if (score > bestScore) {
            if (best.member) env->DeleteLocalRef(best.member);
            best = {member, std::move(boxes)};
            bestScore = score;
        } else {
            env->DeleteLocalRef(member);
        }
    }
    return best;
}

jobjectArray ArgArray(JNIEnv* env, const Chosen& chosen, const JavaArgs& args) {
    // Method.invoke and Constructor.newInstance take their arguments as an Object array, which is
    // simply empty for a call without arguments.
    jobjectArray array = env->NewObjectArray(static_cast<jsize>(args.size()), TheVm().cObject, nullptr);
    Check(env, "Java: passing arguments");
    for (std::size_t k = 0; k < args.size(); ++k) {
        jobject value = Boxed(env, chosen.boxes[k], args[k]);
        Check(env, "Java: passing arguments");
        env->SetObjectArrayElement(array, static_cast<jsize>(k), value);
        if (value) env->DeleteLocalRef(value);
    }
    return array;
}

JavaHandle Invoke(JNIEnv* env, jclass cls, jobject target, std::string_view name, const JavaArgs& args,
                  bool needStatic) {
    Vm& v = TheVm();
    LocalFrame frame(env, 64);
    const std::string where = NameOf(env, cls) + "." + std::string(name);
    // getMethods lists public methods, inherited ones included, so others are reported as not
    // found.
    auto methods = static_cast<jobjectArray>(env->CallObjectMethod(cls, v.getMethods));
    Check(env, "Java method " + where);
    const auto eligible = [&](jobject m) {
        auto mname = static_cast<jstring>(env->CallObjectMethod(m, v.methodName));
        Check(env, "Java method " + where);
        const bool sameName = FromJString(env, mname) == std::string(name);
        env->DeleteLocalRef(mname);
        if (!sameName) return false;
        // With an object as the target, static methods are eligible too, since invoke ignores the
        // target for them.
        if (!needStatic) return true;
        const jint modifiers = env->CallIntMethod(m, v.methodModifiers);
        Check(env, "Java method " + where);
        return (modifiers & kStatic) != 0;
    };
    Chosen chosen = Choose(env, methods, v.methodParams, args, eligible);
    if (!chosen.member) {
        throw JavaError("no Java " + std::string(needStatic ? "static " : "") + "method " + where + " taking " +
                        Describe(args));
    }
    jobjectArray array = ArgArray(env, chosen, args);
    MakeAccessible(env, chosen.member);
    jobject result = env->CallObjectMethod(chosen.member, v.invoke, target, array);
    // What the called method threw arrives inside an InvocationTargetException. TakeException
    // unwraps it, so the message shows the method's own exception.
    Check(env, "Java method " + where);
    return Wrap(env, result);
}

}  // namespace

JavaObject::~JavaObject() {
    Vm& v = TheVm();
    // A handle without a reference, or a VM that is not there, leaves nothing to release. A
    // destructor must not throw, so GetEnv is used directly here and not MainEnv, which can throw.
    if (!m_ref || !v.vm) return;
    // A thread the VM does not know cannot release it; only the main thread
    // makes handles, and scripts drop them there.
    JNIEnv* env = nullptr;
    if (v.vm->GetEnv(reinterpret_cast<void**>(&env), kVersion) == JNI_OK) env->DeleteGlobalRef(static_cast<jobject>(m_ref));
}

std::string JavaObject::className() const {
    JNIEnv* env = MainEnv();
    LocalFrame frame(env);
    return NameOf(env, ClassOf(env, *this));
}

std::string JavaObject::ToString() const {
    JNIEnv* env = MainEnv();
    LocalFrame frame(env);
    auto text = static_cast<jstring>(env->CallObjectMethod(static_cast<jobject>(m_ref), TheVm().toString));
    Check(env, "Java toString");
    // This is for an object whose toString returns null; the handle itself is not null here.
    return FromJString(env, text).value_or("null");
}

void SetClassPath(std::string classPath) {
    Vm& v = TheVm();
    // A VM reads its class path once, at the start. Setting the same path again is accepted, so
    // repeated set-up code does no harm.
    if (v.vm && classPath != v.classPath) {
        throw JavaError("the Java VM is running already (class path '" + v.classPath +
                        "'); its class path cannot change");
    }
    v.classPath = std::move(classPath);
}

std::string ClassPath() { return TheVm().classPath; }

// This is not just a query: the first call starts the VM, and the calling thread becomes the main
// thread for Java.
bool Available(std::string* why) {
    try {
        Started();
        return true;
    } catch (const JavaError& e) {
        if (why) *why = e.what();
        return false;
    }
}

JavaHandle FindClass(std::string_view dottedName) {
    JNIEnv* env = MainEnv();
    LocalFrame frame(env);
    std::string name(dottedName);
    // Slashes are the form JNI uses inside; refusing them leaves one spelling per class. A nested
    // class needs its binary name, java.util.Map$Entry, because each dot becomes a package
    // separator below.
    if (name.empty() || name.find('/') != std::string::npos) {
        throw JavaError("'" + name + "' is no Java class name (dotted, such as java.lang.String)");
    }
    std::string slashed = name;
    for (char& c : slashed) {
        if (c == '.') c = '/';
    }
    jclass cls = env->FindClass(slashed.c_str());
    if (!cls) {
        // The exception's type has to be looked at before TakeException clears it.
        // NoClassDefFoundError is what JNI raises for a name it cannot find; other errors are
        // reported with their own text.
        jthrowable t = env->ExceptionOccurred();
        const bool missing = t && env->IsInstanceOf(t, TheVm().cNoClassDef);
        const std::string why = TakeException(env);
        if (missing) throw JavaError("no Java class named '" + name + "'");
        throw JavaError("Java class '" + name + "' did not load: " + why);
    }
    return Wrap(env, cls);
}

JavaHandle GetStaticField(const JavaHandle& cls, std::string_view field) {
    JNIEnv* env = MainEnv();
    const JavaObject& c = Need(cls, "the class");
    if (!c.isClass()) throw JavaError("Java: reading static field " + std::string(field) + " needs a class handle");
    LocalFrame frame(env);
    return ReadField(env, static_cast<jclass>(c.ref()), nullptr, field, true);
}

JavaHandle GetField(const JavaHandle& target, std::string_view field) {
    JNIEnv* env = MainEnv();
    const JavaObject& t = Need(target, "the object");
    LocalFrame frame(env);
    // A class handle reads a static field and needs no target. An object handle passes the object
    // on, for either sort of field.
    return ReadField(env, ClassOf(env, t), t.isClass() ? nullptr : static_cast<jobject>(t.ref()), field,
                     t.isClass());
}

JavaHandle CallStatic(const JavaHandle& cls, std::string_view method, const JavaArgs& args) {
    JNIEnv* env = MainEnv();
    const JavaObject& c = Need(cls, "the class");
    if (!c.isClass()) throw JavaError("Java: calling static method " + std::string(method) + " needs a class handle");
    return Invoke(env, static_cast<jclass>(c.ref()), nullptr, method, args, true);
}

JavaHandle CallMethod(const JavaHandle& target, std::string_view method, const JavaArgs& args) {
    JNIEnv* env = MainEnv();
    const JavaObject& t = Need(target, "the object");
    // On a class handle this calls the class's static methods. Methods of java.lang.Class, such as
    // getName, are therefore not reached this way.
    if (t.isClass()) return Invoke(env, static_cast<jclass>(t.ref()), nullptr, method, args, true);
    // Invoke opens a frame of its own, but ClassOf makes its local reference before that, so this
    // outer frame is needed to release it.
    LocalFrame frame(env);
    return Invoke(env, ClassOf(env, t), static_cast<jobject>(t.ref()), method, args, false);
}

JavaHandle New(const JavaHandle& cls, const JavaArgs& args) {
    JNIEnv* env = MainEnv();
    const JavaObject& c = Need(cls, "the class");
    if (!c.isClass()) throw JavaError("Java: new needs a class handle");
    Vm& v = TheVm();
    LocalFrame frame(env, 64);
    const std::string where = NameOf(env, static_cast<jclass>(c.ref()));
    // getConstructors lists the public constructors. Each is eligible, so the arguments alone
    // decide.
    auto ctors = static_cast<jobjectArray>(env->CallObjectMethod(static_cast<jobject>(c.ref()), v.getConstructors));
    Check(env, "Java new " + where);
    Chosen chosen = Choose(env, ctors, v.ctorParams, args, [](jobject) { return true; });
    if (!chosen.member) throw JavaError("no Java constructor " + where + " taking " + Describe(args));
    jobjectArray array = ArgArray(env, chosen, args);
    jobject made = env->CallObjectMethod(chosen.member, v.newInstance, array);
    Check(env, "Java new " + where);
    return Wrap(env, made);
}

std::optional<std::string> ToText(const JavaHandle& value) {
    // Keeps Java null apart from an object whose text happens to be "null".
    if (!value) return std::nullopt;
    return value->ToString();
}

#endif

}  // namespace ardel::engine::java
