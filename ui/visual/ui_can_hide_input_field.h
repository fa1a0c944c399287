#pragma once
// A text input field whose label can be refreshed on demand, after a script
// changed or hid the label itself.
#include "engine/ui/input_field.h"

namespace ardel::ui {

class UICanHideInputField : public engine::InputField {
public:
    // The field's own label refresh, now.
    void DoUpdateLabel() { ForceLabelUpdate(); }
};

}  // namespace ardel::ui
