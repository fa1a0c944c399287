#pragma once
// A text input field whose label can be refreshed on demand, after a script
// changed the text without notifying (SetTextWithoutNotify) or re-showed
// the label it had hidden.
#include "engine/ui/input_field.h"

namespace ardel::ui {

class UICanHideInputField : public engine::InputField {
public:
    // The field's own label refresh, now.
    void DoUpdateLabel() { ForceLabelUpdate(); }
};

}  // namespace ardel::ui
