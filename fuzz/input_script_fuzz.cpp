// Timed input scripts as `ardel run --input` reads them: parsed, then played
// for up to 40 frames into an engine whose canvas holds a focused text
// field, so typed text, keys, compositions and pastes from the bytes reach
// the field's editing, and the recorder writes what came in.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/input/input.h"
#include "engine/input/input_recorder.h"
#include "engine/input/input_script.h"
#include "engine/scene/engine.h"
#include "engine/scene/time.h"
#include "engine/ui/input_field.h"
#include "fuzz/fuzz_support.h"
#include "script/register.h"

using namespace ardel::engine;

namespace {

const nlohmann::json& FieldTemplate() {
    static const nlohmann::json field = nlohmann::json::parse(R"({"name": "canvas",
      "components": [{"type": "RectNode"}, {"type": "Canvas"}],
      "children": [{"name": "field", "components": [
          {"type": "RectNode", "fields": {"sizeDelta": [120, 30]}}, {"type": "Image"},
          {"type": "InputField", "fields": {"textComponent": "Text", "lineType": "MultiLineNewline",
                                            "characterLimit": 64}}],
        "children": [{"name": "Text", "components": [
          {"type": "RectNode", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
          {"type": "Text", "fields": {"fontSize": 12}}]}]}]})");
    return field;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ardel::fuzz::QuietLog();
    ardel::RegisterClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = ardel::fuzz::View(data, size);
    std::unique_ptr<InputScript> script;
    ardel::fuzz::Expect<InputScriptError>(
        [&] { script = std::make_unique<InputScript>(InputScript::ParseText(bytes, "fuzz.json")); });
    if (!script) return 0;
    std::int64_t last = 1;
    for (const auto& e : script->events()) last = std::max(last, e.frame);
    Engine engine(script->ClockWithSteps(std::make_unique<FixedClock>(1.0 / 30)));
    engine.SetScreenSize(160, 90);
    SceneObject* canvas = engine.Instantiate(FieldTemplate());
    if (auto* field = canvas->Find("field")->GetComponent<InputField>()) field->ActivateInputField();
    InputRecorder recorder(engine);
    Input::Of(engine).SetScript(std::move(script));
    for (std::int64_t f = 0; f < std::min<std::int64_t>(last, 40); ++f) engine.Tick();
    (void)recorder.ToText();
    return 0;
}
