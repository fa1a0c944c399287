#pragma once
// The log facade every part of the framework writes through: four numbered
// levels, a minimum level, and the line "yy/MM/dd HH:mm:ss[module]message".
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ardel::engine {
class Object;
}

namespace ardel::Kiv {

// A value for the {0}, {1}, ... placeholders.
using LogArg = std::variant<std::monostate, bool, std::int64_t, double, std::string>;
using LogArgs = std::optional<std::vector<LogArg>>;

class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Log {
public:
    static constexpr int kDebug = 1;
    static constexpr int kInfo = 2;
    static constexpr int kWarning = 3;
    static constexpr int kError = 4;

    // The lowest level that is written.
    static int logLevel;

    // theObject is a context object, accepted and not used.
    static void Debug(std::string_view message, std::string_view module, const engine::Object* theObject = nullptr);
    static void Info(std::string_view message, std::string_view module, const engine::Object* theObject = nullptr);
    static void Waring(std::string_view message, std::string_view module, const engine::Object* theObject = nullptr);
    static void Error(std::string_view message, std::string_view module, const engine::Object* theObject = nullptr);

    // Composite formatting: with at least one value, format is filled in;
    // with none, format is the message. A formatting failure (a placeholder
    // without a value, a malformed format, absent args) is written instead,
    // at level 4 under the same module.
    static void Debug(std::string_view module, std::string_view format, const LogArgs& args);
    static void Info(std::string_view module, std::string_view format, const LogArgs& args);
    static void Waring(std::string_view module, std::string_view format, const LogArgs& args);
    static void Error(std::string_view module, std::string_view format, const LogArgs& args);

    // "{0}:{1}" style formatting; {index[,alignment][:format]} with "{{" and
    // "}}" for braces; numeric formats D, X, F, N, E with an optional count.
    static std::string Format(std::string_view format, const std::vector<LogArg>& args);
    static std::string ToText(const LogArg& value);

private:
    static void Write(int level, std::string_view module, std::string_view message);
    static void WriteFormatted(int level, std::string_view module, std::string_view format, const LogArgs& args);
};

}  // namespace ardel::Kiv
