/*
 * Reads an input script and plays it back. Text or a file goes through JSON parsing into Parse,
 * which sends "steps" entries to a map from frame to time step and turns the rest into events,
 * refusing bad input with an error that names the source and the entry. During a run PlayDue feeds
 * the events that have come due, while a SteppedClock made from the map supplies the recorded
 * frame times. EventToJson goes the other way and writes the form that ReadEvent accepts.
 */
#include "engine/input/input_script.h"

#include <cmath>
#include <limits>
#include <optional>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/scene/time.h"

namespace ardel::engine {

namespace {

using json = nlohmann::json;

// The entry being read, with what an error message needs to locate it. It holds views and
// references, so it must not outlive the document or the source name. The index is the position in
// the document's list from 0, with "steps" entries counted too.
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
    // The key must be present: the iterator is used without a check for the end, and ReadEvent
    // calls this for keys it has already found.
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
        // With n = 2 the third component stays 0. The array holds three numbers, so n must not
        // exceed 3.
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

// A whole number in [lo, hi], read without narrowing first (1e400 or
// 4294967296 never wraps into range).
bool WholeIn(const json& v, std::int64_t lo, std::int64_t hi) {
    // Unsigned values are compared as unsigned: 18446744073709551615 read as a signed 64-bit
    // number would turn into -1. The test of lo <= 0 comes first so that a negative bound is not
    // converted to a huge unsigned one.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        return hi >= 0 && u <= static_cast<std::uint64_t>(hi) && (lo <= 0 || u >= static_cast<std::uint64_t>(lo));
    }
    // A number written with a fraction is refused even when it is whole, so 3.0 is no frame
    // number.
    if (!v.is_number_integer()) return false;
    const auto n = v.get<std::int64_t>();
    return n >= lo && n <= hi;
}

// The position in this list is cast to Event::Kind in ReadEvent, so the order must match the
// enum's and kKindCount must match the length.
constexpr const char* kKinds[] = {"pointer", "key", "wheel", "acceleration", "touch", "text", "compose", "clipboard"};
constexpr int kKindCount = 8;

InputScript::Event ReadEvent(const Reader& r) {
    const json& e = r.e;
    if (!e.is_object()) r.Fail("must be an object");
    InputScript::Event ev;
    const bool byFrame = e.contains("frame"), byTime = e.contains("time");
    // Equal flags mean that both keys are there or neither is, and both cases are errors.
    if (byFrame == byTime) r.Fail("give exactly one of \"frame\" and \"time\"");
    if (byFrame) {
        const json& f = e["frame"];
        if (!WholeIn(f, 1, std::numeric_limits<std::int64_t>::max())) {
            r.Fail("\"frame\" must be a whole number, 1 or more");
        }
        ev.frame = f.get<std::int64_t>();
    } else {
        ev.time = r.Number("time");
        if (ev.time < 0) r.Fail("\"time\" must be 0 or more");
    }
    // All kinds are looked at, without stopping at the first hit, so that an entry with both "key"
    // and "text" is refused and neither is silently lost.
    int found = -1;
    for (int i = 0; i < kKindCount; ++i) {
        if (!e.contains(kKinds[i])) continue;
        if (found >= 0) r.Fail(std::string("has both \"") + kKinds[found] + "\" and \"" + kKinds[i] + "\"");
        found = i;
    }
    if (found < 0) {
        r.Fail("needs one of \"pointer\", \"key\", \"wheel\", \"acceleration\", \"touch\", \"text\", "
               "\"compose\", \"clipboard\" or \"steps\"");
    }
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
                // An "up" that gives just one of x and y also comes here, and Point reports the
                // other as missing.
                ev.point = r.Point();
                ev.hasPoint = true;
            }
            if (e.contains("button")) {
                const json& b = e["button"];
                if (!WholeIn(b, 0, 2)) r.Fail("\"button\" must be 0 (left), 1 (right) or 2 (middle)");
                ev.button = b.get<int>();
            }
            break;
        }
        case Kind::Key: {
            const std::string what = r.Text("key");
            if (what == "down") ev.action = 0;
            else if (what == "press") ev.action = 1;
            else if (what == "up") ev.action = 2;
            else r.Fail("\"key\" must be \"down\", \"up\" or \"press\", not \"" + what + "\"");
            auto it = e.find("code");
            if (it == e.end()) r.Fail("\"code\" is missing");
            std::optional<KeyCode> code;
            if (it->is_string()) {
                code = KeyCodeFromName(it->get<std::string>());
                if (!code) r.Fail("\"code\" \"" + it->get<std::string>() + "\" is not a key code");
            } else if (WholeIn(*it, 0, 100000)) {
                // The range check above bounds the value before it is narrowed to long. A number
                // inside the range must still belong to a known key: 48 gives Alpha0, 47 is
                // refused.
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
            if (id == e.end() || !WholeIn(*id, 0, 1000)) r.Fail("\"id\" must be a finger number from 0 to 1000");
            // A touch keeps its finger number in the button field, and EventToJson reads it back
            // from there as "id".
            ev.button = id->get<int>();
            ev.point = r.Point();
            ev.hasPoint = true;
            break;
        }
        case Kind::Text:
        case Kind::Compose:
        case Kind::Clipboard:
            ev.text = r.Text(kKinds[found]);
            if (ev.kind == Kind::Compose && e.contains("cursor")) {
                if (!WholeIn(e["cursor"], 0, 1 << 20)) r.Fail("\"cursor\" must be a whole number, 0 or more");
                ev.cursor = e["cursor"].get<int>();
            }
            break;
    }
    return ev;
}

// {"frame": F, "steps": [s, ...]}: frame F's step, F+1's, ...
void ReadSteps(const Reader& r, std::map<std::int64_t, double>& out) {
    const json& e = r.e;
    // Exactly two keys are allowed, so an event key put beside "steps" is reported instead of
    // being ignored.
    if (e.size() != 2 || !e.contains("frame")) r.Fail("\"steps\" goes with \"frame\" alone");
    // The first frame is held to 32 bits so that adding the list index below cannot overflow the
    // 64-bit frame number.
    if (!WholeIn(e["frame"], 1, std::numeric_limits<std::int32_t>::max())) {
        r.Fail("\"frame\" must be a whole number, 1 or more");
    }
    const auto first = e["frame"].get<std::int64_t>();
    const json& steps = e["steps"];
    if (!steps.is_array()) r.Fail("\"steps\" must be a list of seconds");
    // Steps from earlier entries count towards the limit of 864000, and the check comes before the
    // map grows.
    if (steps.size() + out.size() > InputScript::kMaxSteps) {
        r.Fail("more than " + std::to_string(InputScript::kMaxSteps) + " steps");
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const json& s = steps[i];
        if (!s.is_number() || !std::isfinite(s.get<double>()) || s.get<double>() < 0 || s.get<double>() > 3600) {
            r.Fail("step " + std::to_string(i) + " must be a number of seconds from 0 to 3600");
        }
        // {"frame": 5, "steps": [0.016, 0.017]} sets frame 5 to 0.016 and frame 6 to 0.017. When
        // entries overlap, the later one in the document wins.
        out[first + static_cast<std::int64_t>(i)] = s.get<double>();
    }
}

}  // namespace

InputScript InputScript::Parse(const nlohmann::json& document, std::string_view sourceName) {
    if (!document.is_array()) {
        throw InputScriptError(std::string(sourceName) + ": must be a list of events");
    }
    InputScript out;
    for (std::size_t i = 0; i < document.size(); ++i) {
        const Reader r{sourceName, i, document[i]};
        // An element that is not an object goes to ReadEvent, which refuses it with its index.
        if (document[i].is_object() && document[i].contains("steps")) {
            ReadSteps(r, out.m_steps);
        } else {
            out.m_events.push_back(ReadEvent(r));
        }
    }
    return out;
}

InputScript InputScript::ParseText(std::string_view text, std::string_view sourceName) {
    json doc;
    try {
        // json::parse_error derives from json::exception, so its handler has to stand first to be
        // reached.
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        throw InputScriptError(std::string(sourceName) + ": malformed JSON (" + e.what() + ")");
    } catch (const json::exception& e) {
        // A number too large for a double (1e400, 2e308) is refused by the
        // reader, not the syntax, and comes without a position.
        throw InputScriptError(std::string(sourceName) + ": unreadable JSON (" + e.what() + ")");
    }
    return Parse(doc, sourceName);
}

InputScript InputScript::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // On Linux a directory can be opened as a stream, so it is ruled out separately. An empty file
    // passes here and is then refused by ParseText as malformed.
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
        // The frame number decides when there is one, the time otherwise. Comparing with <= means
        // that an event whose frame was passed over still plays, late, at the next call. The
        // tolerance lets a time summed from many steps match although rounding left it slightly
        // short.
        const bool due = e.frame >= 1 ? e.frame <= frame : e.time <= unscaledTime + kTimeEpsilon;
        if (!due) continue;
        // Marked before the feed, so an event is not fed a second time even if Feed throws or
        // leads back here.
        e.played = true;
        input.Feed(e);
    }
}

// The new clock gets its own copy of the steps, so it does not depend on the script staying alive.
// It also takes over the fallback clock.
std::unique_ptr<Clock> InputScript::ClockWithSteps(std::unique_ptr<Clock> after) const {
    if (m_steps.empty()) return after;
    return std::make_unique<SteppedClock>(m_steps, std::move(after));
}

double SteppedClock::NextFrameDelta() {
    // The frame number is a count of calls, starting at 1, so the clock must be asked exactly once
    // a frame from the first frame on. Otherwise the steps slide against the events.
    ++m_frame;
    // Asked every frame, so a real clock behind it keeps its own pace.
    const double fallback = m_after ? m_after->NextFrameDelta() : 1.0 / 60.0;
    auto it = m_steps.find(m_frame);
    return it == m_steps.end() ? fallback : it->second;
}

// Writes the keys ReadEvent looks for. Optional values are left out when they carry nothing, such
// as the point of an "up" without one, button 0, or a negative cursor.
nlohmann::json InputScript::EventToJson(const InputEvent& e, std::int64_t frame) {
    json out = json::object();
    out["frame"] = frame;
    using Kind = InputEvent::Kind;
    const auto point = [&] {
        if (!e.hasPoint) return;
        out["x"] = e.point.x;
        out["y"] = e.point.y;
    };
    switch (e.kind) {
        case Kind::Pointer:
            out["pointer"] = e.action == 0 ? "down" : e.action == 1 ? "move" : "up";
            point();
            if (e.action != 1 && e.button != 0) out["button"] = e.button;
            break;
        case Kind::Key:
            out["key"] = e.action == 0 ? "down" : e.action == 1 ? "press" : "up";
            out["code"] = std::string(KeyCodeName(e.code));
            break;
        case Kind::Wheel: out["wheel"] = {e.vector.x, e.vector.y}; break;
        case Kind::Acceleration: out["acceleration"] = {e.vector.x, e.vector.y, e.vector.z}; break;
        case Kind::Touch: {
            // Indexed by the numeric value of TouchPhase, so the order must follow that enum. It
            // has five values and a script knows four names, which is why the value 2 is written
            // as "moved" too.
            static const char* const kPhaseNames[] = {"began", "moved", "moved", "ended", "canceled"};
            out["touch"] = kPhaseNames[static_cast<int>(e.phase)];
            out["id"] = e.button;
            point();
            break;
        }
        case Kind::Text: out["text"] = e.text; break;
        case Kind::Compose:
            out["compose"] = e.text;
            if (e.cursor >= 0) out["cursor"] = e.cursor;
            break;
        case Kind::Clipboard: out["clipboard"] = e.text; break;
    }
    return out;
}

}  // namespace ardel::engine
