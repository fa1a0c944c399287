#include "engine/input/input_script.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/scene/time.h"

namespace ardel::engine {

namespace {

using json = nlohmann::json;

struct Reader {
    std::string_view source;
    std::size_t index;
    const json& e;

    [[noreturn]] void Fail(const std::string& problem) const {
        throw InputScriptError(std::string(source) + ": event " + std::to_string(index) + ": " + problem);
    }
    double Number(const char* key) const {
        auto it = e.find(key);
        if (it == e.end()) Fail(std::string("\"") + key + "\" is missing");
        if (!it->is_number()) Fail(std::string("\"") + key + "\" must be a number");
        const double v = it->get<double>();
        if (!std::isfinite(v)) Fail(std::string("\"") + key + "\" must be finite");
        return v;
    }
    std::string Text(const char* key) const {
        auto it = e.find(key);
        if (!it->is_string()) Fail(std::string("\"") + key + "\" must be a text");
        return it->get<std::string>();
    }
    // [x, y] or [x, y, z]
    Vector3 Vector(const char* key, std::size_t n) const {
        const json& v = e.at(key);
        if (!v.is_array() || v.size() != n) {
            Fail(std::string("\"") + key + "\" must be a list of " + std::to_string(n) + " numbers");
        }
        float out[3] = {0, 0, 0};
        for (std::size_t i = 0; i < n; ++i) {
            if (!v[i].is_number() || !std::isfinite(v[i].get<double>())) {
                Fail(std::string("\"") + key + "\" must be a list of " + std::to_string(n) + " numbers");
            }
            out[i] = v[i].get<float>();
        }
        return {out[0], out[1], out[2]};
    }
    Vector2 Point() const { return {static_cast<float>(Number("x")), static_cast<float>(Number("y"))}; }
};

InputScript::Event ReadEvent(const Reader& r) {
    const json& e = r.e;
    if (!e.is_object()) r.Fail("must be an object");
    InputScript::Event ev;
    const bool byFrame = e.contains("frame"), byTime = e.contains("time");
    if (byFrame == byTime) r.Fail("give exactly one of \"frame\" and \"time\"");
    if (byFrame) {
        const json& f = e["frame"];
        if (!f.is_number_integer() || f.get<std::int64_t>() < 1) r.Fail("\"frame\" must be a whole number, 1 or more");
        ev.frame = f.get<std::int64_t>();
    } else {
        ev.time = r.Number("time");
        if (ev.time < 0) r.Fail("\"time\" must be 0 or more");
    }
    static const char* const kKinds[] = {"pointer", "key", "wheel", "acceleration", "touch"};
    int found = -1;
    for (int i = 0; i < 5; ++i) {
        if (!e.contains(kKinds[i])) continue;
        if (found >= 0) r.Fail(std::string("has both \"") + kKinds[found] + "\" and \"" + kKinds[i] + "\"");
        found = i;
    }
    if (found < 0) r.Fail("needs one of \"pointer\", \"key\", \"wheel\", \"acceleration\" or \"touch\"");
    ev.kind = static_cast<InputScript::Event::Kind>(found);
    using Kind = InputScript::Event::Kind;
    switch (ev.kind) {
        case Kind::Pointer: {
            const std::string what = r.Text("pointer");
            if (what == "down") ev.action = 0;
            else if (what == "move") ev.action = 1;
            else if (what == "up") ev.action = 2;
            else r.Fail("\"pointer\" must be \"down\", \"move\" or \"up\", not \"" + what + "\"");
            // "up" without a point lifts where the pointer is.
            if (ev.action != 2 || e.contains("x") || e.contains("y")) {
                ev.point = r.Point();
                ev.hasPoint = true;
            }
            if (e.contains("button")) {
                const json& b = e["button"];
                if (!b.is_number_integer() || b.get<int>() < 0 || b.get<int>() > 2) {
                    r.Fail("\"button\" must be 0 (left), 1 (right) or 2 (middle)");
                }
                ev.button = b.get<int>();
            }
            break;
        }
        case Kind::Key: {
            const std::string what = r.Text("key");
            if (what == "down") ev.action = 0;
            else if (what == "up") ev.action = 2;
            else r.Fail("\"key\" must be \"down\" or \"up\", not \"" + what + "\"");
            auto it = e.find("code");
            if (it == e.end()) r.Fail("\"code\" is missing");
            std::optional<KeyCode> code;
            if (it->is_string()) {
                code = KeyCodeFromName(it->get<std::string>());
                if (!code) r.Fail("\"code\" \"" + it->get<std::string>() + "\" is not a key code");
            } else if (it->is_number_integer()) {
                code = KeyCodeFromNumber(it->get<long>());
                if (!code) r.Fail("\"code\" " + it->dump() + " is not a key code");
            } else {
                r.Fail("\"code\" must be a key code name (\"Space\") or number");
            }
            ev.code = *code;
            break;
        }
        case Kind::Wheel: ev.vector = r.Vector("wheel", 2); break;
        case Kind::Acceleration: ev.vector = r.Vector("acceleration", 3); break;
        case Kind::Touch: {
            const std::string what = r.Text("touch");
            static const std::pair<const char*, TouchPhase> kPhases[] = {
                {"began", TouchPhase::Began}, {"moved", TouchPhase::Moved},
                {"ended", TouchPhase::Ended}, {"canceled", TouchPhase::Canceled}};
            bool ok = false;
            for (const auto& [name, phase] : kPhases) {
                if (what == name) {
                    ev.phase = phase;
                    ok = true;
                }
            }
            if (!ok) r.Fail("\"touch\" must be \"began\", \"moved\", \"ended\" or \"canceled\", not \"" + what + "\"");
            const auto id = e.find("id");
            if (id == e.end() || !id->is_number_integer() || id->get<long>() < 0 || id->get<long>() > 1000) {
                r.Fail("\"id\" must be a finger number from 0 to 1000");
            }
            ev.button = id->get<int>();
            ev.point = r.Point();
            ev.hasPoint = true;
            break;
        }
    }
    return ev;
}

}  // namespace

InputScript InputScript::Parse(const nlohmann::json& document, std::string_view sourceName) {
    if (!document.is_array()) {
        throw InputScriptError(std::string(sourceName) + ": must be a list of events");
    }
    InputScript out;
    for (std::size_t i = 0; i < document.size(); ++i) {
        out.m_events.push_back(ReadEvent(Reader{sourceName, i, document[i]}));
    }
    return out;
}

InputScript InputScript::ParseText(std::string_view text, std::string_view sourceName) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception& e) {
        // A parse error, or a number too large for any field (2e308): the
        // parser gives no position for the latter.
        throw InputScriptError(std::string(sourceName) + ": malformed JSON (" + e.what() + ")");
    }
    return Parse(doc, sourceName);
}

InputScript InputScript::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in || std::filesystem::is_directory(file)) {
        throw InputScriptError(file.string() + ": no such file");
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ParseText(text.str(), file.string());
}

std::size_t InputScript::remaining() const {
    std::size_t n = 0;
    for (const auto& e : m_events) n += e.played ? 0 : 1;
    return n;
}

void InputScript::PlayDue(Input& input, std::int64_t frame, double unscaledTime) {
    for (auto& e : m_events) {
        if (e.played) continue;
        const bool due = e.frame >= 1 ? e.frame <= frame : e.time <= unscaledTime + kTimeEpsilon;
        if (!due) continue;
        e.played = true;
        using Kind = Event::Kind;
        switch (e.kind) {
            case Kind::Pointer:
                if (e.hasPoint) input.FeedMousePosition(e.point);
                if (e.action != 1) input.FeedMouseButton(e.button, e.action == 0);
                break;
            case Kind::Key: input.FeedKey(e.code, e.action == 0); break;
            case Kind::Wheel: input.FeedScroll({e.vector.x, e.vector.y}); break;
            case Kind::Acceleration: input.FeedAcceleration(e.vector); break;
            case Kind::Touch: input.FeedTouch(e.button, e.phase, e.point); break;
        }
    }
}

}  // namespace ardel::engine
