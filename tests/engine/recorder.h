#pragma once
// A component that writes every lifecycle call it gets into a shared journal,
// so tests can compare whole sequences.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/scene/component_registry.h"
#include "engine/scene/engine.h"
#include "engine/base/log.h"

namespace ardel::engine::testing {

struct Journal {
    std::vector<std::string> lines;
    void Add(const std::string& who, const std::string& what) { lines.push_back(who + "." + what); }
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

inline Journal& TheJournal() {
    static Journal journal;
    return journal;
}

class Recorder : public Component {
public:
    std::string tag = "?";
    bool recordFrames = false;  // Update/FixedUpdate/LateUpdate are noisy; off unless asked
    std::function<void(Recorder&, const std::string&)> hook;

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override {
        if (recordFrames) Note("FixedUpdate");
    }
    void Update() override {
        if (recordFrames) Note("Update");
    }
    void LateUpdate() override {
        if (recordFrames) Note("LateUpdate");
    }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationPause(bool paused) override { Note(paused ? "Pause" : "Resume"); }

private:
    void Note(const std::string& what) {
        TheJournal().Add(tag, what);
        if (hook) hook(*this, what);
    }
};

// A fresh engine on a fixed 20 ms clock, and a clean journal.
class EngineTest : public ::testing::Test {
public:
    EngineTest() : engine(std::make_unique<FixedClock>(0.02)) { TheJournal().Take(); }
    ~EngineTest() override { TheJournal().Take(); }

    // Fields are applied before Awake, so even Awake is journalled under the tag.
    Recorder* AddRecorder(SceneObject* obj, const std::string& tag, bool frames = false) {
        static const ComponentClass& cls = [] () -> const ComponentClass& {
            ComponentRegistry::Instance()
                .Register<Recorder>("Test.Recorder")
                .Field("tag", &Recorder::tag)
                .Field("recordFrames", &Recorder::recordFrames);
            return *ComponentRegistry::Instance().Find("Test.Recorder");
        }();
        return static_cast<Recorder*>(obj->AddComponent(cls, nlohmann::json{{"tag", tag}, {"recordFrames", frames}}));
    }

    std::vector<std::string> Take() { return TheJournal().Take(); }

    Engine engine;
};

}  // namespace ardel::engine::testing
