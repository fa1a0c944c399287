// Timed input scripts with playback: the bytes are an input script's text,
// parsed (an InputScriptError is a normal outcome) and played over a small
// UI (a canvas with a button, a toggle, a scroll view, a slider and an input field) for up to 60
// frames, the event system hit-testing and delivering what it feeds.
#include <memory>

#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_node.h"
#include "fuzz/fuzz_support.h"
#include "script/register.h"

using namespace ardel;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    RegisterClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<engine::InputScript> script;
    try {
        script = std::make_unique<engine::InputScript>(engine::InputScript::ParseText(fuzz::View(data, size), "fuzz"));
    } catch (const engine::InputScriptError&) {
        return 0;
    }
    engine::Engine eng{std::make_unique<engine::FixedClock>(0.02)};
    eng.SetScreenSize(64, 48);
    engine::SceneObject* canvas = eng.CreateObject("Canvas");
    canvas->AddComponent<engine::Canvas>();
    for (const char* cls : {"Button", "Toggle", "ScrollView", "Slider", "InputField"}) {
        engine::SceneObject* obj = eng.CreateObject(cls, canvas);
        auto* rect = obj->AddComponent<engine::RectNode>();
        rect->SetSizeDelta({40, 20});
        obj->AddComponent<engine::Image>();
        obj->AddComponent(cls);
    }
    engine::Input::Of(eng).SetScript(std::move(script));
    for (int i = 0; i < 60; ++i) eng.Tick();
    return 0;
}
