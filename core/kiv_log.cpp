#include "core/kiv_log.h"

#include <fmt/format.h>

#include <cmath>
#include <ctime>

#include "engine/base/log.h"

namespace ardel::Kiv {

int Log::logLevel = 0;

namespace {

// One reusable line buffer per thread, emptied after every line.
std::string& Builder() {
    thread_local std::string s_logMessage = [] {
        std::string s;
        s.reserve(1024);
        return s;
    }();
    return s_logMessage;
}

[[noreturn]] void Malformed(std::string_view format, std::size_t at) {
    throw FormatError(fmt::format("malformed format string at position {}: \"{}\"", at, format));
}

std::string FormatNumber(const LogArg& value, char spec, int digits, bool hasDigits) {
    bool isInt = std::holds_alternative<std::int64_t>(value);
    bool isDouble = std::holds_alternative<double>(value);
    if (!isInt && !isDouble) return Log::ToText(value);
    double d = isInt ? static_cast<double>(std::get<std::int64_t>(value)) : std::get<double>(value);
    switch (spec) {
        case 'D':
        case 'd': {
            if (!isInt) throw FormatError("format 'D' needs an integer value");
            auto v = std::get<std::int64_t>(value);
            std::string digitsText = fmt::format("{}", v < 0 ? -static_cast<unsigned long long>(v)
                                                             : static_cast<unsigned long long>(v));
            if (hasDigits && static_cast<int>(digitsText.size()) < digits) {
                digitsText.insert(0, static_cast<std::size_t>(digits) - digitsText.size(), '0');
            }
            return (v < 0 ? "-" : "") + digitsText;
        }
        case 'X':
        case 'x': {
            if (!isInt) throw FormatError("format 'X' needs an integer value");
            auto v = static_cast<unsigned long long>(std::get<std::int64_t>(value));
            std::string s = spec == 'X' ? fmt::format("{:X}", v) : fmt::format("{:x}", v);
            if (hasDigits && static_cast<int>(s.size()) < digits) s.insert(0, static_cast<std::size_t>(digits) - s.size(), '0');
            return s;
        }
        case 'F':
        case 'f': return fmt::format("{:.{}f}", d, hasDigits ? digits : 2);
        case 'E':
        case 'e': return spec == 'E' ? fmt::format("{:.{}E}", d, hasDigits ? digits : 6) : fmt::format("{:.{}e}", d, hasDigits ? digits : 6);
        case 'N':
        case 'n': {
            std::string s = fmt::format("{:.{}f}", std::fabs(d), hasDigits ? digits : 2);
            auto dot = s.find('.');
            std::string whole = s.substr(0, dot), frac = dot == std::string::npos ? "" : s.substr(dot);
            std::string grouped;
            for (std::size_t i = 0; i < whole.size(); ++i) {
                if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
                grouped += whole[i];
            }
            return (d < 0 ? "-" : "") + grouped + frac;
        }
        default: throw FormatError(fmt::format("unknown format specifier '{}'", spec));
    }
}

}  // namespace

std::string Log::ToText(const LogArg& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(std::int64_t i) const { return fmt::format("{}", i); }
        std::string operator()(double d) const { return fmt::format("{}", d); }
        std::string operator()(const std::string& s) const { return s; }
    };
    return std::visit(Visitor{}, value);
}

std::string Log::Format(std::string_view format, const std::vector<LogArg>& args) {
    std::string out;
    out.reserve(format.size() + 16 * args.size());
    std::size_t i = 0;
    while (i < format.size()) {
        char ch = format[i];
        if (ch == '}') {
            if (i + 1 < format.size() && format[i + 1] == '}') {
                out += '}';
                i += 2;
                continue;
            }
            Malformed(format, i);
        }
        if (ch != '{') {
            out += ch;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        std::size_t start = i++;
        // index
        if (i >= format.size() || format[i] < '0' || format[i] > '9') Malformed(format, start);
        std::size_t index = 0;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
            index = index * 10 + static_cast<std::size_t>(format[i] - '0');
            if (index > 1000000) Malformed(format, start);
            ++i;
        }
        while (i < format.size() && format[i] == ' ') ++i;
        // alignment
        int alignment = 0;
        if (i < format.size() && format[i] == ',') {
            ++i;
            while (i < format.size() && format[i] == ' ') ++i;
            bool negative = false;
            if (i < format.size() && format[i] == '-') {
                negative = true;
                ++i;
            }
            if (i >= format.size() || format[i] < '0' || format[i] > '9') Malformed(format, start);
            while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
                alignment = alignment * 10 + (format[i] - '0');
                if (alignment > 100000) Malformed(format, start);
                ++i;
            }
            if (negative) alignment = -alignment;
            while (i < format.size() && format[i] == ' ') ++i;
        }
        // format string
        std::string spec;
        if (i < format.size() && format[i] == ':') {
            ++i;
            while (i < format.size() && format[i] != '}') {
                if (format[i] == '{') Malformed(format, start);
                spec += format[i++];
            }
        }
        if (i >= format.size() || format[i] != '}') Malformed(format, start);
        ++i;
        if (index >= args.size()) {
            throw FormatError(fmt::format("placeholder {{{}}} has no value ({} given)", index, args.size()));
        }
        std::string text;
        if (spec.empty()) {
            text = ToText(args[index]);
        } else {
            bool hasDigits = spec.size() > 1;
            int digits = 0;
            for (std::size_t k = 1; k < spec.size(); ++k) {
                if (spec[k] < '0' || spec[k] > '9') throw FormatError("unknown format '" + spec + "'");
                digits = digits * 10 + (spec[k] - '0');
                if (digits > 99) throw FormatError("unknown format '" + spec + "'");
            }
            text = FormatNumber(args[index], spec[0], digits, hasDigits);
        }
        auto width = static_cast<std::size_t>(std::abs(alignment));
        if (text.size() < width) {
            if (alignment > 0) {
                out.append(width - text.size(), ' ');
                out += text;
            } else {
                out += text;
                out.append(width - text.size(), ' ');
            }
        } else {
            out += text;
        }
    }
    return out;
}

void Log::Write(int level, std::string_view module, std::string_view message) {
    if (level < logLevel) return;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%y/%m/%d %H:%M:%S", &local);
    std::string& line = Builder();
    line += stamp;
    line += '[';
    line += module;
    line += ']';
    line += message;
    switch (level) {
        case kWarning: engine::Log::Warning(line); break;
        case kError: engine::Log::Error(line); break;
        default: engine::Log::Info(line); break;
    }
    line.clear();
}

void Log::WriteFormatted(int level, std::string_view module, std::string_view format, const LogArgs& args) {
    std::string message;
    try {
        if (!args) throw FormatError("format arguments are absent");
        message = args->empty() ? std::string(format) : Format(format, *args);
    } catch (const std::exception& e) {
        Write(kError, module, e.what());
        return;
    }
    Write(level, module, message);
}

void Log::Debug(std::string_view message, std::string_view module, const engine::Object*) { Write(kDebug, module, message); }
void Log::Info(std::string_view message, std::string_view module, const engine::Object*) { Write(kInfo, module, message); }
void Log::Waring(std::string_view message, std::string_view module, const engine::Object*) { Write(kWarning, module, message); }
void Log::Error(std::string_view message, std::string_view module, const engine::Object*) { Write(kError, module, message); }

void Log::Debug(std::string_view module, std::string_view format, const LogArgs& args) { WriteFormatted(kDebug, module, format, args); }
void Log::Info(std::string_view module, std::string_view format, const LogArgs& args) { WriteFormatted(kInfo, module, format, args); }
void Log::Waring(std::string_view module, std::string_view format, const LogArgs& args) { WriteFormatted(kWarning, module, format, args); }
void Log::Error(std::string_view module, std::string_view format, const LogArgs& args) { WriteFormatted(kError, module, format, args); }

}  // namespace ardel::Kiv
