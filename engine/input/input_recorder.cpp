/*
 * Turns a live session into a replayable script. A feed listener appends incoming events to one
 * list and a frame hook appends each frame's time step to another, and both run until the recorder
 * is destroyed. Export then works on those lists: ToJson condenses the events frame by frame,
 * ToText lays the result out as lines, and Write puts that text on disk. The grouping relies on
 * events of one frame lying next to each other, in rising frame order.
 */
#include "engine/input/input_recorder.h"

#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/input/input_script.h"
#include "engine/scene/engine.h"

namespace ardel::engine {

namespace {
using json = nlohmann::json;
using Kind = InputEvent::Kind;
}  // namespace

InputRecorder::InputRecorder(Engine& engine) : m_engine(engine) {
    Input& input = Input::Of(engine);
    m_listener = input.AddFeedListener([this](const InputEvent& e, std::int64_t frame) { OnFeed(e, frame); });
    // The input step runs after the clock's: the frame's step is known.
    m_hook = engine.AddFrameHook(FramePhase::Input, [this] { m_steps.push_back(m_engine.time().unscaledDeltaTime); });
}

// Both callbacks capture this, so they must be gone before the recorder is. The engine has to
// outlive the recorder, while its Input service may already be gone.
InputRecorder::~InputRecorder() {
    m_engine.RemoveFrameHook(m_hook);
    if (Input* input = m_engine.FindService<Input>()) input->RemoveFeedListener(m_listener);
}

void InputRecorder::OnFeed(const InputEvent& e, std::int64_t frame) {
    if (e.kind == Kind::Clipboard) {
        // Read during the frame: the replay must have it before that frame's keys.
        auto at = m_events.begin();
        while (at != m_events.end() && at->frame < frame) ++at;
        m_events.insert(at, Entry{frame, e});
        return;
    }
    m_events.push_back(Entry{frame, e});
}

json InputRecorder::ToJson() const {
    json out = json::array();
    if (!m_steps.empty()) out.push_back(json{{"frame", 1}, {"steps", m_steps}});
    std::size_t i = 0;
    while (i < m_events.size()) {
        const std::int64_t frame = m_events[i].frame;
        std::size_t end = i;
        while (end < m_events.size() && m_events[end].frame == frame) ++end;
        // The frame's last pointer position and composition; the rest in order.
        std::size_t lastMove = end, lastCompose = end;
        // With a button in the frame, the moves are dropped and the last position is carried by
        // the first button event: move (10,10), down, move (20,20), up becomes down at (20,20),
        // then up as recorded.
        bool buttons = false;
        for (std::size_t k = i; k < end; ++k) {
            const InputEvent& e = m_events[k].event;
            if (e.kind == Kind::Pointer && e.action == 1) lastMove = k;
            if (e.kind == Kind::Pointer && e.action != 1) buttons = true;
            if (e.kind == Kind::Compose) lastCompose = k;
        }
        bool pointPlaced = lastMove == end;
        for (std::size_t k = i; k < end; ++k) {
            InputEvent e = m_events[k].event;
            if (e.kind == Kind::Pointer && e.action == 1) {
                // A move with no button in its frame stands alone.
                if (k != lastMove || buttons) continue;
            }
            if (e.kind == Kind::Compose && k != lastCompose) continue;
            if (e.kind == Kind::Pointer && e.action != 1 && !pointPlaced) {
                // The frame's position rides on its first button event.
                e.hasPoint = true;
                e.point = m_events[lastMove].event.point;
                pointPlaced = true;
            }
            out.push_back(InputScript::EventToJson(e, frame));
        }
        i = end;
    }
    return out;
}

std::string InputRecorder::ToText() const {
    const json doc = ToJson();
    std::string out = "[\n";
    for (std::size_t i = 0; i < doc.size(); ++i) {
        out += "  ";
        // Bytes that are not valid UTF-8 are replaced, where the default handler would throw and
        // lose the whole recording.
        out += doc[i].dump(-1, ' ', false, json::error_handler_t::replace);
        out += i + 1 < doc.size() ? ",\n" : "\n";
    }
    out += "]\n";
    return out;
}

void InputRecorder::Write(const std::filesystem::path& file) const {
    const std::string text = ToText();
    std::filesystem::path tmp = file;
    // The process id keeps two processes writing the same file off each other's temporary file.
    tmp += ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushing brings a late write error, such as a full disk, out before the check.
        out.flush();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(tmp, ignored);
            throw std::runtime_error("cannot write " + file.string());
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        throw std::runtime_error("cannot write " + file.string() + ": " + ec.message());
    }
}

}  // namespace ardel::engine
