// Script bindings of the system facilities.
//   CS.Debug.Log("hi"); CS.Debug.LogWarning("careful")
//   print(CS.Application.platform == CS.RuntimePlatform.LinuxPlayer, CS.SceneManager.GetActiveScene().name)
//   local t0 = CS.DateTime.Now; ...; print((CS.DateTime.Now - t0).TotalMilliseconds)
//   CS.Directory.CreateDirectory(CS.Application.persistentDataPath .. "/saves")
//   coroutine.yield(CS.WaitForSeconds(0.5))   -- in a frame task
#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/binding.h"
#include "bridge/lua_env.h"
#include "bridge/system_lua.h"
#include "engine/assets/resources.h"
#include "engine/base/application.h"
#include "engine/base/log.h"
#include "engine/scene/engine.h"
#include "engine/tasks/frame_task.h"

namespace ardel::lua {

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The numbers are what scripts compare. CurrentPlatformCode returns them as plain integers and
// RegisterSystemBindings publishes the same enumerators, so changing a value here changes both
// sides together. They have gaps and can't serve as an index.
enum class RuntimePlatform { OSXPlayer = 1, WindowsPlayer = 2, IPhonePlayer = 8, Android = 11, LinuxPlayer = 13 };
// The values work as bits: BoldAndItalic (3) is Bold (1) combined with Italic (2).
enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

// The choice is made by the preprocessor, so a build always reports the same platform. Android
// needs its own branch because the final one takes every target not named before it and reports it
// as LinuxPlayer.
RuntimePlatform CurrentPlatform() {
#if defined(__ANDROID__)
    return RuntimePlatform::Android;
#elif defined(__APPLE__)
    return RuntimePlatform::OSXPlayer;
#elif defined(_WIN32)
    return RuntimePlatform::WindowsPlayer;
#else
    return RuntimePlatform::LinuxPlayer;
#endif
}

// These empty structs carry no state. Each gives Class<T> a distinct type on which static members
// can be registered. ResourcesFacade has a different name in C++ because engine::Resources is
// already in use here; scripts still see it as "Resources".
struct Debug {};
struct SleepTimeout {};
struct Directory {};
struct GC {};
struct SceneManager {};
struct ResourcesFacade {};

// What a script sees of the loaded scene.
struct Scene {
    // A copy taken when GetActiveScene was called. A script that keeps the Scene doesn't see a
    // later scene change and must ask again.
    std::string name;
    bool isLoaded = false;
};

// A function-local static is built on the first call and lives until the process exits. DeviceGyro
// depends on that lifetime, since the pointers it gives out don't own the object.
Gyroscope& TheGyro() {
    static Gyroscope g;
    return g;
}
LocationService& TheLocation() {
    static LocationService l;
    return l;
}
}  // namespace

// The aliasing constructor with an empty owner yields a non-null pointer that has no control
// block, so no deleter ever runs. An ordinary shared_ptr made from &TheGyro() would try to delete
// a static object when the last copy went away.
std::shared_ptr<Gyroscope> DeviceGyro() { return std::shared_ptr<Gyroscope>(std::shared_ptr<Gyroscope>{}, &TheGyro()); }
// Built like DeviceGyro. Every call points at the same object, so a status set by Start or Stop
// through one pointer is seen through the others.
std::shared_ptr<LocationService> DeviceLocation() {
    return std::shared_ptr<LocationService>(std::shared_ptr<LocationService>{}, &TheLocation());
}

// Returned by reference so that one function serves both reading and writing. The int has no lock,
// so concurrent access from several threads needs its own synchronisation.
int& SleepTimeoutSetting() {
    static int value = -2;  // the system's setting
    return value;
}

int CurrentPlatformCode() { return static_cast<int>(CurrentPlatform()); }

namespace {

using Clock = std::chrono::system_clock;
// "at" is the instant, while "utc" only selects how Parts breaks it into calendar fields.
// Comparison and subtraction look at "at" alone, so a local and a UTC value for the same instant
// are equal. Sums keep the flag of the date they started from.
struct DateTime {
    Clock::time_point at;
    bool utc = false;
};
// Held as seconds in a double, so fractions and negative spans are allowed. Rounding to clock
// ticks happens only when a span is added to or taken from a DateTime.
struct TimeSpan {
    std::chrono::duration<double> span{0};
};

// The _r functions fill the caller's struct instead of a shared static buffer, so calls don't
// overwrite each other's result. std::tm counts years from 1900, and months and days of the year
// from 0, which is why the properties below add 1900 or 1. It has nothing finer than a second, so
// Millisecond works from "at" instead.
std::tm Parts(const DateTime& d) {
    const std::time_t t = Clock::to_time_t(d.at);
    std::tm out{};
    if (d.utc) {
        gmtime_r(&t, &out);
    } else {
        localtime_r(&t, &out);
    }
    return out;
}

// The explicit cast is needed because fractional seconds don't convert implicitly to the clock's
// whole ticks. Anything smaller than a tick is cut off toward zero; Span(0.5) is 500 milliseconds.
Clock::duration Span(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Directory operations take the script's paths as they are: content scripts
// already hold the file system through Lua's io library.
std::vector<std::string> Entries(const std::string& path, bool files, const std::string& pattern) {
    std::error_code ec;
    // With an error_code the test returns false instead of throwing, so a missing path, a plain
    // file and a path that can't be examined all end in this one message.
    if (!fs::is_directory(path, ec)) throw std::runtime_error("no such directory: " + path);
    // "*" or "*.ext": the forms scripts pass.
    std::string ending;
    // An empty pattern, "*" and "*.*" leave the ending empty, which lets everything through, names
    // without a dot included.
    if (!pattern.empty() && pattern != "*" && pattern != "*.*") {
        // The search for a second star starts at index 1, past the leading one. "*.lua" passes and
        // gives the ending ".lua"; "save*" and "*a*" are refused rather than silently matching the
        // wrong names.
        if (!pattern.starts_with("*") || pattern.find('*', 1) != std::string::npos) {
            throw std::invalid_argument("search pattern '" + pattern + "': only \"*\" and \"*.ext\" are understood");
        }
        ending = pattern.substr(1);
    }
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(path, ec)) {
        // The flag picks exactly one kind. Entries that are neither regular files nor directories,
        // such as sockets, appear in neither list, and subdirectories are not descended into.
        if (files ? !entry.is_regular_file(ec) : !entry.is_directory(ec)) continue;
        const std::string p = entry.path().string();
        // The result is the given path joined with the entry's name, so a relative path in gives
        // relative paths out. The ending is compared case-sensitively.
        if (ending.empty() || p.ends_with(ending)) out.push_back(p);
    }
    // A directory iterator promises no order; sorting gives scripts the same list for the same
    // contents.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// Names registered more than once, such as Load, Delete, GetFiles and ToString, are overloads that
// differ in their parameters. Each Params call belongs to the member registered just before it, so
// the two must move together. An enumerator added to an enum also needs a Value line here before
// scripts can name it.
void RegisterSystemBindings() {
    Enum<RuntimePlatform>("RuntimePlatform")
        .Value("OSXPlayer", RuntimePlatform::OSXPlayer)
        .Value("WindowsPlayer", RuntimePlatform::WindowsPlayer)
        .Value("IPhonePlayer", RuntimePlatform::IPhonePlayer)
        .Value("Android", RuntimePlatform::Android)
        .Value("LinuxPlayer", RuntimePlatform::LinuxPlayer);
    Enum<engine::LogType>("LogType")
        .Value("Error", engine::LogType::Error)
        .Value("Assert", engine::LogType::Assert)
        .Value("Warning", engine::LogType::Warning)
        .Value("Log", engine::LogType::Log)
        .Value("Exception", engine::LogType::Exception);
    Enum<FontStyle>("FontStyle")
        .Value("Normal", FontStyle::Normal)
        .Value("Bold", FontStyle::Bold)
        .Value("Italic", FontStyle::Italic)
        .Value("BoldAndItalic", FontStyle::BoldAndItalic);
    Enum<LocationServiceStatus>("LocationServiceStatus")
        .Value("Stopped", LocationServiceStatus::Stopped)
        .Value("Initializing", LocationServiceStatus::Initializing)
        .Value("Running", LocationServiceStatus::Running)
        .Value("Failed", LocationServiceStatus::Failed);

    Class<Debug>("Debug")
        .Static("Log", [](const std::string& m) { Log::Info(m); })
        .Params("m")
        .Static("LogWarning", [](const std::string& m) { Log::Warning(m); })
        .Params("m")
        .Static("LogError", [](const std::string& m) { Log::Error(m); })
        .Params("m");

    // SystemSetting has to stay equal to the initial value in SleepTimeoutSetting, or a script
    // comparing the untouched setting with this constant would find them different.
    Class<SleepTimeout>("SleepTimeout").Constant("NeverSleep", -1).Constant("SystemSetting", -2);

    Class<Gyroscope>("Gyroscope")
        .Property("enabled", [](const Gyroscope& g) { return g.enabled; },
                  [](Gyroscope&, bool on) {
                      // The setter stores nothing, so "enabled" still reads false after a script
                      // sets it to true. Setting false is silent because that is already the
                      // state.
                      if (on) Log::Warning("gyroscope: not available on this device");
                  })
        .Property("attitude", [](const Gyroscope&) { return Quaternion::identity(); })
        .Property("rotationRate", [](const Gyroscope&) { return Vector3{}; })
        .Property("gravity", [](const Gyroscope&) { return Vector3{}; })
        .Property("userAcceleration", [](const Gyroscope&) { return Vector3{}; });
    Class<LocationInfo>("LocationInfo")
        .Field("latitude", &LocationInfo::latitude)
        .Field("longitude", &LocationInfo::longitude)
        .Field("altitude", &LocationInfo::altitude)
        .Field("horizontalAccuracy", &LocationInfo::horizontalAccuracy)
        .Field("verticalAccuracy", &LocationInfo::verticalAccuracy)
        .Field("timestamp", &LocationInfo::timestamp);
    Class<LocationService>("LocationService")
        .Property("isEnabledByUser", [](const LocationService&) { return false; })
        .Property("status", [](const LocationService& l) { return l.status; })
        .Property("lastData", [](const LocationService&) { return LocationInfo{}; })
        .Method("Start", [](LocationService& l) {
            Log::Warning("location service: not available on this device");
            // Failed is set at once, without passing through Initializing, so a script that polls
            // the status while it initializes leaves its loop instead of waiting forever.
            l.status = LocationServiceStatus::Failed;
        })
        .Method("Stop", [](LocationService& l) { l.status = LocationServiceStatus::Stopped; });
    Class<Scene>("Scene").Field("name", &Scene::name).Field("isLoaded", &Scene::isLoaded);
    Class<SceneManager>("SceneManager")
        // At the end of the frame, as a scene change always is.
        .Static("LoadScene", [](const std::string& name) { Engine::Current().LoadScene(name); })
        .Params("name")
        .Static("GetActiveScene", [] {
            const std::string& name = Engine::Current().activeSceneName();
            // An empty name is taken to mean that no scene is active, so isLoaded is derived from
            // the name and the two can't disagree.
            return Scene{name, !name.empty()};
        });

    Class<ResourcesFacade>("Resources")
        .Static("Load", [](const std::string& path) { return Resources::Load(path); })
        .Params("path")
        .Static("Load", [](const std::string& path, const std::string& kind) {
            // Finds the kind by comparing names over the values 0 to Manifest. This relies on
            // AssetKind being contiguous and on Manifest being the last kind; one added after it
            // would not be found. The name must match exactly.
            for (int k = 0; k <= static_cast<int>(AssetKind::Manifest); ++k) {
                if (AssetKindName(static_cast<AssetKind>(k)) == kind) return Resources::Load(path, static_cast<AssetKind>(k));
            }
            throw std::invalid_argument("no asset kind '" + kind + "'");
        })
        .Params("path, kind")
        .Static("UnloadUnusedAssets", [] { Resources::UnloadUnusedAssets(); });

    Class<wait::Seconds>("WaitForSeconds")
        .Constructor([](double seconds) { return std::make_shared<wait::Seconds>(wait::Seconds{seconds}); })
        .Params("seconds")
        .Field("seconds", &wait::Seconds::seconds);

    // Every factory reduces to seconds. The Total properties give the whole span in one unit,
    // while Days, Hours, Minutes and Seconds give its parts: FromMinutes(90) has TotalHours 1.5,
    // but Hours 1 and Minutes 30. The casts cut toward zero and % keeps the sign, so a span of -90
    // seconds has Minutes -1 and Seconds -30. Equality compares doubles exactly, so 0.1 s plus 0.2
    // s does not equal 0.3 s.
    Class<TimeSpan>("TimeSpan")
        .Static("FromSeconds", [](double s) { return TimeSpan{std::chrono::duration<double>(s)}; })
        .Params("s")
        .Static("FromMilliseconds", [](double ms) { return TimeSpan{std::chrono::duration<double>(ms / 1000)}; })
        .Params("ms")
        .Static("FromMinutes", [](double m) { return TimeSpan{std::chrono::duration<double>(m * 60)}; })
        .Params("m")
        .Static("FromHours", [](double h) { return TimeSpan{std::chrono::duration<double>(h * 3600)}; })
        .Params("h")
        .Static("FromDays", [](double d) { return TimeSpan{std::chrono::duration<double>(d * 86400)}; })
        .Params("d")
        .Property("TotalSeconds", [](const TimeSpan& t) { return t.span.count(); })
        .Property("TotalMilliseconds", [](const TimeSpan& t) { return t.span.count() * 1000; })
        .Property("TotalMinutes", [](const TimeSpan& t) { return t.span.count() / 60; })
        .Property("TotalHours", [](const TimeSpan& t) { return t.span.count() / 3600; })
        .Property("TotalDays", [](const TimeSpan& t) { return t.span.count() / 86400; })
        .Property("Days", [](const TimeSpan& t) { return static_cast<long long>(t.span.count() / 86400); })
        .Property("Hours", [](const TimeSpan& t) { return static_cast<long long>(t.span.count() / 3600) % 24; })
        .Property("Minutes", [](const TimeSpan& t) { return static_cast<long long>(t.span.count() / 60) % 60; })
        .Property("Seconds", [](const TimeSpan& t) { return static_cast<long long>(t.span.count()) % 60; })
        .Meta("__add", [](const TimeSpan& a, const TimeSpan& b) { return TimeSpan{a.span + b.span}; })
        .Meta("__sub", [](const TimeSpan& a, const TimeSpan& b) { return TimeSpan{a.span - b.span}; })
        .Meta("__eq", [](const TimeSpan& a, const TimeSpan& b) { return a.span == b.span; })
        .Meta("__lt", [](const TimeSpan& a, const TimeSpan& b) { return a.span < b.span; })
        .Meta("__le", [](const TimeSpan& a, const TimeSpan& b) { return a.span <= b.span; })
        .Meta("__tostring", [](const TimeSpan& t) { return fmt::format("{}s", t.span.count()); });

    // Now and UtcNow read the clock at each access, so a script that needs matching fields should
    // keep one value in a local. The Add methods return a new DateTime and leave the original
    // alone. AddDays adds 86400 seconds per day, so the local hour can shift across a
    // daylight-saving change.
    Class<DateTime>("DateTime")
        .StaticProperty("Now", [] { return DateTime{Clock::now(), false}; })
        .StaticProperty("UtcNow", [] { return DateTime{Clock::now(), true}; })
        .Property("Year", [](const DateTime& d) { return Parts(d).tm_year + 1900; })
        .Property("Month", [](const DateTime& d) { return Parts(d).tm_mon + 1; })
        .Property("Day", [](const DateTime& d) { return Parts(d).tm_mday; })
        .Property("Hour", [](const DateTime& d) { return Parts(d).tm_hour; })
        .Property("Minute", [](const DateTime& d) { return Parts(d).tm_min; })
        .Property("Second", [](const DateTime& d) { return Parts(d).tm_sec; })
        .Property("Millisecond", [](const DateTime& d) {
            // Taken from the milliseconds since the epoch: 1234 ms gives 234. The utc flag plays
            // no part, as the time zone is applied only in Parts.
            return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(d.at.time_since_epoch()).count() % 1000);
        })
        // 0 is Sunday.
        .Property("DayOfWeek", [](const DateTime& d) { return Parts(d).tm_wday; })
        .Property("DayOfYear", [](const DateTime& d) { return Parts(d).tm_yday + 1; })
        // Seconds since 1970-01-01 UTC.
        .Property("UnixSeconds", [](const DateTime& d) {
            return std::chrono::duration<double>(d.at.time_since_epoch()).count();
        })
        .Method("AddSeconds", [](const DateTime& d, double s) { return DateTime{d.at + Span(s), d.utc}; })
        .Params("s")
        .Method("AddMinutes", [](const DateTime& d, double m) { return DateTime{d.at + Span(m * 60), d.utc}; })
        .Params("m")
        .Method("AddHours", [](const DateTime& d, double h) { return DateTime{d.at + Span(h * 3600), d.utc}; })
        .Params("h")
        .Method("AddDays", [](const DateTime& d, double days) { return DateTime{d.at + Span(days * 86400), d.utc}; })
        .Params("days")
        // strftime's forms ("%Y-%m-%d %H:%M:%S" when none is given).
        .Method("ToString", [](const DateTime& d) { return fmt::format("{:%Y-%m-%d %H:%M:%S}", Parts(d)); })
        .Method("ToString", [](const DateTime& d, const std::string& format) {
            char buf[256];
            const std::tm tm = Parts(d);
            const std::size_t n = std::strftime(buf, sizeof buf, format.c_str(), &tm);
            // strftime returns 0 both when the text doesn't fit the buffer with its terminator and
            // when the result is truly empty, as "%p" can be in some locales. The two can't be
            // told apart, so both raise an error. An empty format is let through and gives an
            // empty string.
            if (n == 0 && !format.empty()) throw std::invalid_argument("date format too long or empty result: " + format);
            // The length is passed explicitly because the buffer's contents are unspecified when n
            // is 0.
            return std::string(buf, n);
        })
        .Params("format")
        .Meta("__sub", [](const DateTime& a, const DateTime& b) {
            // The utc flags are ignored: the result is the time elapsed between the two instants,
            // negative when a is the earlier one.
            return TimeSpan{std::chrono::duration<double>(a.at - b.at)};
        })
        .Meta("__sub", [](const DateTime& a, const TimeSpan& s) {
            return DateTime{a.at - std::chrono::duration_cast<Clock::duration>(s.span), a.utc};
        })
        .Meta("__add", [](const DateTime& a, const TimeSpan& s) {
            return DateTime{a.at + std::chrono::duration_cast<Clock::duration>(s.span), a.utc};
        })
        .Meta("__eq", [](const DateTime& a, const DateTime& b) { return a.at == b.at; })
        .Meta("__lt", [](const DateTime& a, const DateTime& b) { return a.at < b.at; })
        .Meta("__le", [](const DateTime& a, const DateTime& b) { return a.at <= b.at; })
        .Meta("__tostring", [](const DateTime& d) { return fmt::format("{:%Y-%m-%d %H:%M:%S}", Parts(d)); });

    Class<GC>("GC")
        // A full collection of the calling script environment.
        .Static("Collect", +[](lua_State* L) -> int {
            // The unary plus turns the lambda into a plain function pointer that receives the raw
            // Lua state. If no environment belongs to that state, the call does nothing.
            if (LuaEnv* env = LuaEnv::From(L)) env->FullGC();
            return 0;
        })
        // Bytes the script heap holds (true: collect first), the heap this
        // collector manages.
        .Static("GetTotalMemory", +[](lua_State* L) -> int {
            // An absent argument reads as false. By Lua's rules anything but nil and false counts
            // as true, so 0 also triggers the collection.
            if (lua_toboolean(L, 1)) {
                if (LuaEnv* env = LuaEnv::From(L)) env->FullGC();
            }
            // Lua reports the heap as whole kilobytes plus a remainder in bytes: 2 and 100 make
            // 2148.
            const double bytes = lua_gc(L, LUA_GCCOUNT, 0) * 1024.0 + lua_gc(L, LUA_GCCOUNTB, 0);
            lua_pushnumber(L, bytes);
            return 1;
        });

    Class<Directory>("Directory")
        .Static("Exists", [](const std::string& p) {
            std::error_code ec;
            // A failed lookup also reads as false, so a script can probe any path without an
            // error.
            return fs::is_directory(p, ec);
        })
        .Params("p")
        .Static("CreateDirectory", [](const std::string& p) {
            std::error_code ec;
            // Missing parents are created too. The return value is false when the directory
            // already exists, which is no failure, so only the error code decides.
            fs::create_directories(p, ec);
            if (ec) throw std::runtime_error("cannot create " + p + ": " + ec.message());
        })
        .Params("p")
        .Static("Delete", [](const std::string& p) {
            std::error_code ec;
            // remove returns false without setting an error when nothing is there, so both results
            // are tested and the message tells the cases apart. A directory that still has entries
            // fails through the error code.
            if (!fs::remove(p, ec) || ec) {
                throw std::runtime_error("cannot delete " + p + ": " + (ec ? ec.message() : "no such directory"));
            }
        })
        .Params("p")
        .Static("Delete", [](const std::string& p, bool recursive) {
            std::error_code ec;
            // Checked first because remove_all treats a missing path as success with nothing
            // removed, and the script would get no error.
            if (!fs::is_directory(p, ec)) throw std::runtime_error("cannot delete " + p + ": no such directory");
            if (recursive) {
                // Not atomic: if an entry can't be removed, those already deleted stay deleted
                // when the error is raised below.
                fs::remove_all(p, ec);
            } else {
                fs::remove(p, ec);
            }
            if (ec) throw std::runtime_error("cannot delete " + p + ": " + ec.message());
        })
        .Params("p, recursive")
        .Static("GetFiles", [](const std::string& p) { return Entries(p, true, ""); })
        .Params("p")
        .Static("GetFiles", [](const std::string& p, const std::string& pattern) { return Entries(p, true, pattern); })
        .Params("p, pattern")
        .Static("GetDirectories", [](const std::string& p) { return Entries(p, false, ""); })
        .Params("p");
}

}  // namespace ardel::lua
