/*
 * Edits a line or block of text and shows it through a separate label and a caret graphic. The
 * text lives in m_chars as code points, with m_text as its UTF-8 copy; m_anchor and m_focus are
 * the two ends of the selection in m_chars and are equal when there is only a caret. Values set
 * from code go through Assign, typing and pasting through Insert, and both end in
 * ForceLabelUpdate, which picks the visible window and refreshes label, placeholder and caret.
 * Composed text stays outside m_chars and is only merged in for display. LateUpdate runs just
 * while the field is focused.
 */
#include "engine/ui/input_field.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/base/utf8.h"
#include "engine/input/input.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/event_system.h"
#include "engine/ui/layout_element_override.h"
#include "engine/ui/rect_node.h"

namespace ardel::engine {

namespace {
std::u32string DecodeText(std::string_view s) { return utf8::Decode(s); }
std::string EncodeUtf8(std::u32string_view cps) { return utf8::Encode(cps); }
}  // namespace

// A limit of 0 or less means no limit. Cutting at a code point's offset keeps multi-byte sequences
// whole: "aéb" cut to 2 gives the three bytes of "aé".
std::string CutToCodePoints(const std::string& text, int limit) {
    if (limit <= 0) return text;
    return text.substr(0, utf8::OffsetOfCodePoint(text, static_cast<std::size_t>(limit)));
}

namespace {
// Covers tab and line feed as well, so callers test for the line feed first.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }
}  // namespace

// ---------------------------------------------------------------- caret

void InputFieldCaret::OnPopulateMesh(VertexBuffer& vb) {
    vb.Clear();
    if (InputField* f = m_field.get()) f->FillCaret(vb);
}

// ---------------------------------------------------------------- text

InputField::InputField() { SetUpdateMask(0); }

// Null while the component is on no scene object, so callers check the result.
Input* InputField::TheInput() const {
    if (!sceneObject()) return nullptr;
    return &Input::Of(engine());
}

// Builds the text up from nothing, so each character is validated against what was accepted before
// it. Rejected characters don't count towards the limit: with a limit of 3 and a type that accepts
// letters, "a", tab, "bcd" becomes "abc". A carriage return is dropped here, whereas Insert turns
// a lone one into a line feed.
std::u32string InputField::Filter(const std::u32string& value) const {
    std::u32string out;
    out.reserve(value.size());
    for (char32_t c : value) {
        if (c == U'\r') continue;
        if (c == U'\n' ? m_lineType != LineType::MultiLineNewline : IsControl(c)) continue;
        if (m_characterLimit > 0 && out.size() >= static_cast<std::size_t>(m_characterLimit)) break;
        if (c != U'\n') c = textedit::Validate(m_contentType, out, out.size(), c);
        if (c) out.push_back(c);
    }
    return out;
}

// Raises no event and returns whether the text changed, so the caller decides about notifying. An
// unchanged text returns before the label is refreshed.
bool InputField::Assign(std::u32string value) {
    value = Filter(value);
    if (value == m_chars) return false;
    m_chars = std::move(value);
    m_text = EncodeUtf8(m_chars);
    // The new text may be shorter, and the selection ends must stay within it.
    m_anchor = std::min(m_anchor, m_chars.size());
    m_focus = std::min(m_focus, m_chars.size());
    ForceLabelUpdate();
    return true;
}

void InputField::SetText(const std::string& value) {
    if (Assign(DecodeText(value))) onValueChanged.Invoke(m_text);
}

void InputField::SetTextWithoutNotify(const std::string& value) { Assign(DecodeText(value)); }

void InputField::SetCharacterLimit(int limit) {
    if (limit < 0) throw std::invalid_argument("characterLimit must not be negative");
    m_characterLimit = limit;
    // Runs the held text through the filter again to cut it to the new limit; onValueChanged is
    // not raised.
    Assign(m_chars);
}

void InputField::SetContentType(ContentType type) {
    if (static_cast<int>(type) < 0 || static_cast<int>(type) >= textedit::kContentTypeCount) {
        throw std::invalid_argument("contentType is 0..8 (CS.InputField.ContentType)");
    }
    m_contentType = type;
    // Only the display is refreshed, since masking may have changed; the text already held is not
    // validated against the new type here.
    ForceLabelUpdate();
}

void InputField::SetLineType(LineType type) {
    if (static_cast<int>(type) < 0 || static_cast<int>(type) > 2) {
        throw std::invalid_argument("lineType is 0 (SingleLine), 1 (MultiLineSubmit) or 2 (MultiLineNewline)");
    }
    m_lineType = type;
    Assign(m_chars);  // a single line drops its line breaks
    // Assign skips the refresh when the text stays the same, but the visible window depends on the
    // line type too.
    ForceLabelUpdate();
}

void InputField::SetCaretBlinkRate(float rate) {
    // Written as a negation so that NaN is refused as well.
    if (!(rate >= 0) || rate > 4) throw std::invalid_argument("caretBlinkRate is 0 (steady) to 4 blinks a second");
    m_caretBlinkRate = rate;
}

void InputField::SetCaretWidth(int width) {
    if (width < 1 || width > 5) throw std::invalid_argument("caretWidth is 1 to 5 pixels");
    m_caretWidth = width;
    if (m_caret) m_caret->SetVerticesDirty();
}

Color InputField::caretColor() const {
    // Until a caret colour is set, the caret follows the label's colour, and the stored colour
    // serves only when there is no label.
    if (m_customCaretColor) return m_caretColor;
    if (Text* label = textComponent()) return label->color();
    return m_caretColor;
}

void InputField::SetCaretColor(const Color& c) {
    m_caretColor = c;
    m_customCaretColor = true;
    if (m_caret) m_caret->SetVerticesDirty();
}

void InputField::SetSelectionColor(const Color& c) {
    m_selectionColor = c;
    if (m_caret) m_caret->SetVerticesDirty();
}

Text* InputField::textComponent() const {
    // The path is resolved on first use, once the field is on a scene object, and the result is
    // kept. If the handle empties later, the path is searched again.
    if (!m_textComponent && !m_textPath.empty() && sceneObject()) {
        if (SceneObject* at = sceneObject()->Find(m_textPath)) m_textComponent = at->GetComponent<Text>();
    }
    return m_textComponent.get();
}

void InputField::SetTextComponent(Text* text) {
    m_textComponent = text;
    // Without this, an emptied or null component would be looked up again by the old path.
    m_textPath.clear();
    ForceLabelUpdate();
}

Graphic* InputField::placeholder() const {
    if (!m_placeholder && !m_placeholderPath.empty() && sceneObject()) {
        if (SceneObject* at = sceneObject()->Find(m_placeholderPath)) m_placeholder = at->GetComponent<Graphic>();
    }
    return m_placeholder.get();
}

void InputField::SetPlaceholder(Graphic* graphic) {
    m_placeholder = graphic;
    m_placeholderPath.clear();
    ForceLabelUpdate();
}

void InputField::SetTextComponentPath(std::string path) {
    m_textPath = std::move(path);
    // Dropping the cached component makes the next textComponent() call resolve the new path; the
    // label is not refreshed here.
    m_textComponent = nullptr;
}

void InputField::SetPlaceholderPath(std::string path) {
    m_placeholderPath = std::move(path);
    m_placeholder = nullptr;
}

std::string InputField::shownText() const {
    if (!textedit::IsMasked(m_contentType)) return m_text;
    // One star per code point, not per byte, and without any composition.
    return std::string(m_chars.size(), '*');
}

// ---------------------------------------------------------------- label

std::u32string InputField::Display() const {
    const bool masked = textedit::IsMasked(m_contentType);
    std::u32string out = masked ? std::u32string(m_chars.size(), U'*') : m_chars;
    // The composition goes in at the caret: "abcd" with m_focus 2 and composition "xy" displays as
    // "abxycd". Display positions after the caret are therefore larger than text positions by the
    // composition's length.
    if (m_focused && !m_composition.empty()) {
        out.insert(std::min(m_focus, out.size()),
                   masked ? std::u32string(m_composition.size(), U'*') : m_composition);
    }
    return out;
}

std::size_t InputField::DisplayCaret() const {
    if (!m_focused || m_composition.empty()) return m_focus;
    // A negative cursor stands for the end of the composition. With m_focus 2 and a two-character
    // composition, cursor 1 gives 3 and -1 gives 4.
    const std::size_t c = m_compositionCursor >= 0 ? static_cast<std::size_t>(m_compositionCursor) : m_composition.size();
    return m_focus + std::min(c, m_composition.size());
}

// Chooses the part of a single line that the label shows, as display positions from m_drawStart up
// to but not including m_drawEnd. The previous start is kept where possible, so the text does not
// jump while the caret moves inside the window.
void InputField::UpdateWindow(const std::u32string& display) {
    const std::size_t n = display.size();
    Text* label = textComponent();
    const RectNode* rn = label ? label->rectNode() : nullptr;
    m_drawStart = std::min(m_drawStart, n);
    // Several lines are shown whole, which lets LineStep use caret stops as text positions without
    // an offset.
    if (multiLine() || !rn) {
        m_drawStart = 0;
        m_drawEnd = n;
        return;
    }
    const std::vector<float> x = label->LineAdvances(EncodeUtf8(display));
    const float width = rn->rect().width;
    // x[i] is the width of the first i code points, hence n + 1 entries. If the label returns
    // another number, positions can't be matched to it, and the whole text is shown.
    if (x.size() != n + 1 || x[n] <= width) {
        m_drawStart = 0;
        m_drawEnd = n;
        return;
    }
    // One line, never wrapped: unfocused from the start, focused around the caret.
    const std::size_t caret = m_focused ? std::min(DisplayCaret(), n) : 0;
    std::size_t start = m_focused ? m_drawStart : 0;
    if (caret < start) start = caret;
    // As far right as fits from the start; then pulled along when the caret is past it.
    std::size_t end = start;
    while (end < n && x[end + 1] - x[start] <= width) ++end;
    // Ten characters of width 10 in a width of 50, starting at 0, fit up to 5. A caret at 8 moves
    // the end to 8 and the start to 3; going back to 2 then gives 2 to 7.
    if (caret > end) {
        end = caret;
        while (start < end && x[end] - x[start] > width) ++start;
    }
    // At the end of the text, use the room on the left.
    if (end == n && m_focused) {
        while (start > 0 && x[n] - x[start - 1] <= width) --start;
    }
    // If the text shrinks to nine characters while the start is 7, the step above has moved it
    // back to 4, where 50 units are filled again.
    m_drawStart = start;
    m_drawEnd = end;
}

// The label's text is set here and nowhere else in the field, so a change to the text, caret,
// composition or focus has to end here to be seen.
void InputField::ForceLabelUpdate() {
    const std::u32string display = Display();
    UpdateWindow(display);
    if (Text* label = textComponent()) {
        // Typed text shows as typed: "<b>" is three characters, not markup.
        label->SetRichText(false);
        const std::size_t from = std::min(m_drawStart, display.size());
        const std::size_t to = std::clamp(m_drawEnd, from, display.size());
        label->SetText(EncodeUtf8(std::u32string_view(display).substr(from, to - from)));
    }
    // The placeholder disappears on focus, not at the first character.
    if (Graphic* ph = placeholder()) ph->SetEnabled(m_chars.empty() && m_composition.empty() && !m_focused);
    if (m_caret) m_caret->SetVerticesDirty();
    if (m_focused) {
        // Comes after the label has its new text, because CaretScreenRect measures the label's
        // caret stops.
        if (Input* input = TheInput()) input->SetTextInputWanted(true, CaretScreenRect());
    }
}

// ---------------------------------------------------------------- focus

void InputField::ActivateInputField() {
    if (m_focused || !IsInteractable()) return;
    EventSystem& events = EventSystem::Of(engine());
    if (events.selectedObject() != sceneObject()) {
        // Selecting this object can lead back into OnSelect, which would focus the field itself;
        // the flag holds it off so that focusing happens once, below.
        m_selecting = true;
        events.SetSelectedObject(sceneObject());
        m_selecting = false;
    }
    // A click places its own caret, so only activation by other means selects the whole text.
    if (!m_focused) Focus(!m_pointerFocus);
}

void InputField::Focus(bool selectAll) {
    if (m_focused || !IsInteractable()) return;
    m_focused = true;
    if (selectAll) {
        m_anchor = 0;
        m_focus = m_chars.size();
    }
    m_composition.clear();
    // Restarting the blink shows the caret at once.
    m_blinkStart = engine().time().unscaledTime;
    SetUpdateMask(kLateUpdate);
    // The caret object must exist before the label update, which marks it for redrawing.
    EnsureCaret();
    ForceLabelUpdate();
}

// Ends editing once: a second call, such as the deselect after Escape, finds m_focused false and
// does nothing, so onEndEdit is not repeated.
void InputField::DeactivateInputField() {
    if (!m_focused) return;
    // Cleared before the label update, which would otherwise ask for text input again.
    m_focused = false;
    m_composition.clear();
    m_drawStart = 0;
    SetUpdateMask(0);
    if (Input* input = TheInput()) input->SetTextInputWanted(false);
    ForceLabelUpdate();
    // Last, so handlers see a field that has fully stopped editing and may activate it again.
    onEndEdit.Invoke(m_text);
}

void InputField::EndEdit() {
    if (m_focused) {
        DeactivateInputField();
    } else {
        // Reports the end of editing even when the field was not focused.
        onEndEdit.Invoke(m_text);
    }
}

void InputField::OnSelect(BaseEventData& data) {
    Selectable::OnSelect(data);
    if (!m_selecting) Focus(!m_pointerFocus);
}

void InputField::OnDeselect(BaseEventData& data) {
    Selectable::OnDeselect(data);
    DeactivateInputField();
}

void InputField::OnSubmit(BaseEventData&) {
    // Return ends editing without clearing the selection, so a submit can start editing again on a
    // field that is still selected.
    if (!m_focused) ActivateInputField();
}

void InputField::OnPointerDown(PointerEventData& data) {
    Selectable::OnPointerDown(data);
    if (data.button != PointerEventData::InputButton::Left || !IsInteractable()) return;
    // Taken before the activation below: extending with Shift and double clicks count only when
    // the field was already being edited.
    const bool wasFocused = m_focused;
    if (!m_focused) {
        m_pointerFocus = true;
        ActivateInputField();
        m_pointerFocus = false;
    }
    if (!m_focused) return;
    m_composition.clear();
    const Input* input = TheInput();
    const bool extend = wasFocused && input && (input->modifiers() & kModShift);
    const std::size_t at = PositionAt(data.position);
    const double now = engine().time().unscaledTime;
    // Both presses must fall on the same text position within the time limit, so two quick clicks
    // on different letters just move the caret.
    const bool doubleClick = wasFocused && !extend && m_lastPressTime >= 0 &&
                             now - m_lastPressTime < EventSystem::kDoubleClickTime && at == m_lastPressAt;
    m_lastPressTime = doubleClick ? -1 : now;  // a third press starts over
    m_lastPressAt = at;
    if (doubleClick) {
        // A masked text shows no words: the whole of it is selected.
        const auto [from, to] = textedit::IsMasked(m_contentType) ? std::pair<std::size_t, std::size_t>{0, m_chars.size()}
                                                                   : textedit::WordAt(m_chars, at);
        m_anchor = from;
        // Extending leaves the anchor set above in place, so the range from anchor to position
        // becomes the selection.
        MoveTo(to, true);
        return;
    }
    MoveTo(at, extend);
}

void InputField::OnBeginDrag(PointerEventData& data) {
    // Decided once at the start of the drag. Drags that don't select are not marked as used.
    m_dragSelecting = m_focused && data.button == PointerEventData::InputButton::Left && IsInteractable();
    if (m_dragSelecting) data.Use();
}

void InputField::OnDrag(PointerEventData& data) {
    if (!m_dragSelecting || !m_focused) return;
    // The anchor stays where the press put it, and only the moving end follows the pointer.
    MoveTo(PositionAt(data.position), true);
    data.Use();
}

void InputField::OnEndDrag(PointerEventData&) { m_dragSelecting = false; }

void InputField::OnEnable() {
    Selectable::OnEnable();
    ForceLabelUpdate();
}

void InputField::OnDisable() {
    // Disabling a focused field thus ends the edit and raises onEndEdit, before the base class is
    // disabled.
    DeactivateInputField();
    Selectable::OnDisable();
}

// A caret left behind (the field removed on its own) draws nothing: its field handle is empty.
void InputField::OnDestroy() { m_caret = nullptr; }

void InputField::LateUpdate() {
    if (!m_focused) return;
    if (const Input* input = TheInput()) {
        const std::u32string composition = DecodeText(input->compositionString());
        // Composition is polled each frame and not received as an event; only a change in its text
        // or cursor costs a label update.
        if (composition != m_composition || input->compositionCursor() != m_compositionCursor) {
            // Composing replaces the selection, as typing would.
            if (!composition.empty() && m_anchor != m_focus && !m_readOnly && DeleteSelection()) Changed();
            // A read-only field shows no composition.
            m_composition = m_readOnly ? std::u32string() : composition;
            m_compositionCursor = input->compositionCursor();
            m_blinkStart = engine().time().unscaledTime;
            ForceLabelUpdate();
        }
    }
    // Repeated each frame because the label may have been moved or resized since.
    SyncCaretRect();
    const bool shown = caretVisible();
    // m_caretShown records what the last mesh contained, so the mesh is rebuilt when the blink
    // flips and not each frame.
    if (shown != m_caretShown && m_caret) m_caret->SetVerticesDirty();
}

bool InputField::caretVisible() const {
    if (!m_focused) return false;
    // A fixed frame clock (tests, --frames, --fixed-frame-time) makes snapshots: the caret stands still.
    if (m_caretBlinkRate <= 0 || dynamic_cast<const FixedClock*>(&engine().clock())) return true;
    // At 2 blinks a second the period is 0.5 s, and the caret shows for the first 0.25 s of it.
    const double period = 1.0 / m_caretBlinkRate;
    const double t = engine().time().unscaledTime - m_blinkStart;
    return std::fmod(std::max(0.0, t), period) < period * 0.5;
}

// ---------------------------------------------------------------- positions

void InputField::SetCaretPosition(int position) {
    // Out-of-range positions are clamped, not refused. They are also stored while the field is
    // unfocused, though nothing is redrawn then.
    const auto p = static_cast<std::size_t>(std::clamp(position, 0, static_cast<int>(m_chars.size())));
    m_anchor = m_focus = p;
    CaretMoved();
}

void InputField::SetSelectionAnchorPosition(int position) {
    m_anchor = static_cast<std::size_t>(std::clamp(position, 0, static_cast<int>(m_chars.size())));
    CaretMoved();
}

void InputField::SetSelectionFocusPosition(int position) {
    m_focus = static_cast<std::size_t>(std::clamp(position, 0, static_cast<int>(m_chars.size())));
    CaretMoved();
}

void InputField::SelectAll() {
    m_anchor = 0;
    m_focus = m_chars.size();
    CaretMoved();
}

// Moves the focus end; unless extending, the anchor follows and the selection collapses.
void InputField::MoveTo(std::size_t position, bool extend) {
    m_focus = std::min(position, m_chars.size());
    if (!extend) m_anchor = m_focus;
    CaretMoved();
}

void InputField::CaretMoved() {
    if (!m_focused) return;
    // Restarting the blink keeps the caret visible while it moves, and the label update lets the
    // window follow it.
    m_blinkStart = engine().time().unscaledTime;
    ForceLabelUpdate();
}

// The caret stop nearest a screen point, on the line nearest it.
std::size_t InputField::PositionAt(Vector2 screenPoint) const {
    Text* label = textComponent();
    // Without a label or caret stops, there is nothing to measure and the end of the text is used.
    if (!label || !label->rectNode()) return m_chars.size();
    const Text::CaretLayout layout = label->LayoutCarets();
    if (layout.stops.empty()) return m_chars.size();
    const Vector3 local = label->transform().InverseTransformPoint({screenPoint.x, screenPoint.y, 0});
    // Half-way between ascender and descender, so lines are compared by the middle of their height
    // and not by their baseline.
    const float middle = (layout.ascender + layout.descender) * 0.5f;
    float bestLine = 0;
    std::uint32_t line = 0;
    bool first = true;
    // The line is settled first by height alone, then the stop by x within it. A point above or
    // below the text therefore still lands on its first or last line, at the matching column.
    for (const auto& s : layout.stops) {
        const float d = std::fabs(local.y - (s.baseline + middle));
        if (first || d < bestLine) {
            bestLine = d;
            line = s.line;
            first = false;
        }
    }
    std::size_t best = 0;
    float bestX = 0;
    first = true;
    for (std::size_t i = 0; i < layout.stops.size(); ++i) {
        if (layout.stops[i].line != line) continue;
        const float d = std::fabs(local.x - layout.stops[i].x);
        if (first || d < bestX) {
            bestX = d;
            best = i;
            first = false;
        }
    }
    // A stop inside a character goes to its start.
    std::size_t at = std::min(best + m_drawStart, m_chars.size());
    // Boundaries are found by walking forward from 0. If a character covers 3 and 4, a hit at 4
    // reaches 3, sees the next boundary 5 beyond it and returns 3.
    std::size_t stop = 0;
    while (stop < at) {
        const std::size_t next = textedit::NextCharacter(m_chars, stop);
        if (next > at) break;
        stop = next;
    }
    return stop;
}

// Start or end of the caret's line (the text's in a single-line field).
std::size_t InputField::LineEdge(bool end) const {
    if (!multiLine()) return end ? m_chars.size() : 0;
    // Goes by the line breaks in m_chars, not by the label's layout. In "ab", break, "cd" with the
    // caret at 4, the start is 3 and the end 5.
    std::size_t i = m_focus;
    if (end) {
        while (i < m_chars.size() && m_chars[i] != U'\n') ++i;
    } else {
        while (i > 0 && m_chars[i - 1] != U'\n') --i;
    }
    return i;
}

// The stop on the line above (-1) or below (+1) nearest the caret's x.
std::size_t InputField::LineStep(int direction) const {
    // In a single line, up goes to the start and down to the end.
    if (!multiLine()) return direction < 0 ? 0 : m_chars.size();
    Text* label = textComponent();
    if (!label) return m_focus;
    const Text::CaretLayout layout = label->LayoutCarets();
    if (m_focus >= layout.stops.size()) return m_focus;
    const auto& at = layout.stops[m_focus];
    const auto target = static_cast<std::int64_t>(at.line) + direction;
    if (target < 0) return 0;
    std::size_t best = m_focus;
    // Negative until a stop on the target line is found, as real distances are not.
    float bestX = -1;
    for (std::size_t i = 0; i < layout.stops.size(); ++i) {
        if (static_cast<std::int64_t>(layout.stops[i].line) != target) continue;
        const float d = std::fabs(layout.stops[i].x - at.x);
        if (bestX < 0 || d < bestX) {
            bestX = d;
            best = i;
        }
    }
    // No such line: moving down from the last one goes to the end of the text.
    if (bestX < 0) return direction < 0 ? 0 : m_chars.size();
    return std::min(best, m_chars.size());
}

// ---------------------------------------------------------------- editing

void InputField::Changed() {
    m_text = EncodeUtf8(m_chars);
    m_blinkStart = m_focused ? engine().time().unscaledTime : m_blinkStart;
    ForceLabelUpdate();
    // Raised after the state is consistent, since handlers may read the text or set it again.
    onValueChanged.Invoke(m_text);
}

void InputField::DeleteRange(std::size_t from, std::size_t to) {
    from = std::min(from, m_chars.size());
    to = std::clamp(to, from, m_chars.size());
    m_chars.erase(from, to - from);
    // Both ends collapse to the cut, so neither points past the shorter text.
    m_anchor = m_focus = from;
}

bool InputField::DeleteSelection() {
    if (m_anchor == m_focus) return false;
    // The anchor lies after the focus when the selection was made backwards.
    DeleteRange(std::min(m_anchor, m_focus), std::max(m_anchor, m_focus));
    return true;
}

// Replaces the selection with the typed or pasted text, one character at a time. The selection
// goes first, so its room counts for the limit: with limit 5, "abcde" with "cd" selected and "xyz"
// pasted becomes "abxye", the z being dropped.
void InputField::Insert(const std::u32string& typed) {
    if (m_readOnly) return;
    bool changed = DeleteSelection();
    std::size_t pos = std::min(m_focus, m_chars.size());
    for (std::size_t i = 0; i < typed.size(); ++i) {
        char32_t c = typed[i];
        if (c == U'\r') {
            // In a CR LF pair the LF does the work; a lone CR counts as a line break.
            if (i + 1 < typed.size() && typed[i + 1] == U'\n') continue;
            c = U'\n';
        }
        if (c == U'\n' ? m_lineType != LineType::MultiLineNewline : IsControl(c)) continue;
        if (m_characterLimit > 0 && m_chars.size() >= static_cast<std::size_t>(m_characterLimit)) break;
        // The character may come back altered, or as 0 when refused. Inserting each one at once
        // lets the next be judged against the text including it.
        if (c != U'\n') c = textedit::Validate(m_contentType, m_chars, pos, c);
        if (!c) continue;
        m_chars.insert(m_chars.begin() + static_cast<std::ptrdiff_t>(pos), c);
        ++pos;
        changed = true;
    }
    m_anchor = m_focus = pos;
    if (changed) {
        Changed();
    } else {
        // Nothing was removed or accepted, so no change is reported and only the caret is
        // refreshed.
        CaretMoved();
    }
}

void InputField::Append(const std::string& typed) {
    // An unfocused field adds at its end; a focused one inserts at the caret, replacing the
    // selection.
    if (!m_focused) m_anchor = m_focus = m_chars.size();
    Insert(DecodeText(typed));
}

// Returns whether the key was consumed. While editing, nearly all keys are, including those
// without effect, so that they don't act elsewhere. Characters come as text events, apart from
// their key codes.
bool InputField::OnKeyboardEvent(const KeyboardEvent& e) {
    if (!m_focused || !IsInteractable()) return false;
    if (e.isText) {
        Insert(DecodeText(e.text));
        return true;
    }
    // One modifier serves both word steps and the clipboard keys.
    const bool shift = e.shift(), word = e.shortcut();
    // Word steps are off in a masked field, since their stops would show where the spaces are.
    const bool masked = textedit::IsMasked(m_contentType);
    const std::size_t lo = std::min(m_anchor, m_focus), hi = std::max(m_anchor, m_focus);
    switch (e.code) {
        case KeyCode::Tab: return false;  // the selection moves on
        case KeyCode::Backspace:
            if (m_readOnly) return true;
            if (DeleteSelection()) {
                Changed();
            } else if (m_focus > 0) {
                // One code point, or a word with Control: never part of a UTF-8 sequence.
                DeleteRange(word && !masked ? textedit::PreviousWord(m_chars, m_focus) : m_focus - 1, m_focus);
                Changed();
            }
            return true;
        case KeyCode::Delete:
            if (m_readOnly) return true;
            if (DeleteSelection()) {
                Changed();
            } else if (m_focus < m_chars.size()) {
                // Delete takes a whole character, which may be several code points, while
                // Backspace takes one: with a letter and a combining accent, Backspace removes
                // just the accent.
                DeleteRange(m_focus, word && !masked ? textedit::NextWord(m_chars, m_focus)
                                                     : textedit::NextCharacter(m_chars, m_focus));
                Changed();
            }
            return true;
        case KeyCode::LeftArrow:
            // Without Shift, an arrow collapses a selection to its edge instead of stepping: from
            // a selection of 2 to 5, left gives 2 and right gives 5.
            if (!shift && lo != hi) {
                MoveTo(lo, false);
            } else {
                MoveTo(word && !masked ? textedit::PreviousWord(m_chars, m_focus)
                                       : textedit::PreviousCharacter(m_chars, m_focus),
                       shift);
            }
            return true;
        case KeyCode::RightArrow:
            if (!shift && lo != hi) {
                MoveTo(hi, false);
            } else {
                MoveTo(word && !masked ? textedit::NextWord(m_chars, m_focus) : textedit::NextCharacter(m_chars, m_focus),
                       shift);
            }
            return true;
        case KeyCode::Home: MoveTo(word ? 0 : LineEdge(false), shift); return true;
        case KeyCode::End: MoveTo(word ? m_chars.size() : LineEdge(true), shift); return true;
        case KeyCode::UpArrow: MoveTo(LineStep(-1), shift); return true;
        case KeyCode::DownArrow: MoveTo(LineStep(+1), shift); return true;
        case KeyCode::Return:
        case KeyCode::KeypadEnter:
            if (m_lineType == LineType::MultiLineNewline) {
                // Goes through Insert, so the limit and the read-only state apply.
                Insert(U"\n");
                return true;
            }
            // onSubmit precedes the onEndEdit raised by the deactivation. Should a handler have
            // ended the edit already, the next call does nothing.
            onSubmit.Invoke(m_text);
            DeactivateInputField();
            return true;
        // Ends editing with the text as it stands; nothing is rolled back.
        case KeyCode::Escape: DeactivateInputField(); return true;
        case KeyCode::A:
            // Without the modifier the key is only consumed, as the letter itself comes as a text
            // event.
            if (word) SelectAll();
            return true;
        case KeyCode::C:
        case KeyCode::X:
            // A password never leaves the field.
            if (!word || masked || lo == hi) return true;
            if (Input* input = TheInput()) input->SetClipboard(EncodeUtf8(std::u32string_view(m_chars).substr(lo, hi - lo)));
            // Cutting from a read-only field just copies.
            if (e.code == KeyCode::X && !m_readOnly) {
                DeleteSelection();
                Changed();
            }
            return true;
        case KeyCode::V:
            if (word && !m_readOnly) {
                // Pasted text is filtered, validated and limited like typing.
                if (Input* input = TheInput()) Insert(DecodeText(input->GetClipboard()));
            }
            return true;
        default: return true;
    }
}

// ---------------------------------------------------------------- drawing

void InputField::EnsureCaret() {
    // Creates the caret once, on the first focus with a usable label; until then it is tried again
    // at each focus.
    if (m_caret) return;
    Text* label = textComponent();
    if (!label || !label->rectNode()) return;
    SceneObject* textObject = label->sceneObject();
    SceneObject* parent = textObject->parent();
    if (!parent) return;
    SceneObject* obj = engine().CreateObject(name() + " Input Caret", parent);
    // Takes over the label's place among its siblings, which puts the caret object just before the
    // label.
    obj->transform().SetSiblingIndex(textObject->transform().GetSiblingIndex());
    obj->AddComponent<RectNode>();
    // Keeps a layout group on the parent from giving the caret a cell of its own.
    obj->AddComponent<LayoutElementOverride>()->SetIgnoreLayout(true);
    auto* caret = obj->AddComponent<InputFieldCaret>();
    caret->m_field = this;
    m_caret = caret;
    SyncCaretRect();
}

// The caret's rect is the label's, so their local spaces agree.
void InputField::SyncCaretRect() {
    if (!m_caret) return;
    Text* label = textComponent();
    RectNode* from = label ? label->rectNode() : nullptr;
    RectNode* to = m_caret->rectNode();
    if (!from || !to) return;
    // Called each frame while focused, so an unchanged rect must not mark the mesh dirty.
    if (from->anchorMin() == to->anchorMin() && from->anchorMax() == to->anchorMax() && from->pivot() == to->pivot() &&
        from->anchoredPosition() == to->anchoredPosition() && from->sizeDelta() == to->sizeDelta()) {
        return;
    }
    to->SetLayout(from->anchorMin(), from->anchorMax(), from->pivot(), from->anchoredPosition(), from->sizeDelta());
    m_caret->SetVerticesDirty();
}

Rect InputField::CaretScreenRect() const {
    Text* label = textComponent();
    if (!label || !label->rectNode()) return {};
    const Text::CaretLayout layout = label->LayoutCarets();
    // Subtracts without going below zero, as the values are unsigned: caret 8 with start 3 gives
    // stop 5, caret 2 gives 0.
    const std::size_t at = DisplayCaret() - std::min(DisplayCaret(), m_drawStart);
    if (at >= layout.stops.size()) return {};
    const auto& s = layout.stops[at];
    const Vector3 a = label->transform().TransformPoint({s.x, s.baseline + layout.descender, 0});
    const Vector3 b = label->transform().TransformPoint({s.x, s.baseline + layout.ascender, 0});
    // The absolute height and the smaller y keep the rect upright when the label is flipped.
    return {a.x, std::min(a.y, b.y), 1, std::fabs(b.y - a.y)};
}

void InputField::FillCaret(VertexBuffer& vb) const {
    // Reset first, so each early return leaves it recording that no caret was drawn.
    m_caretShown = false;
    if (!m_focused) return;
    Text* label = textComponent();
    if (!label) return;
    const Text::CaretLayout layout = label->LayoutCarets();
    const std::size_t count = layout.stops.size();
    if (count == 0) return;
    const float top = layout.ascender, bottom = layout.descender;
    // A display index to a stop of what the label shows.
    const auto stopOf = [&](std::size_t display) {
        // Positions outside the window land on its first or last stop. With start 3 and 6 stops,
        // position 2 gives stop 0 and position 10 gives stop 5.
        return std::min(display - std::min(display, m_drawStart), count - 1);
    };
    // Takes display positions. A range wholly outside the window collapses to a single stop and
    // draws nothing.
    const auto selectionOrLine = [&](std::size_t from, std::size_t to, Color32 colour, bool underline) {
        const std::size_t a = stopOf(from), b = stopOf(to);
        if (a >= b) return;
        // One box a line, from the range's start (or the line's) to its end (or the line's).
        std::size_t i = a;
        // If stops 0 to 2 are on one line and 3 to 4 on the next, a range from 1 to 4 gives boxes
        // from 1 to 2 and from 3 to 4. Reading stop j + 1 stays in bounds because j is below b,
        // which is at most the last stop.
        while (i < b) {
            const std::uint32_t line = layout.stops[i].line;
            std::size_t j = i;
            while (j < b && layout.stops[j + 1].line == line) ++j;
            const float x0 = layout.stops[i].x;
            float x1 = layout.stops[j].x;
            if (j == i && j < b) x1 = x0;  // the break itself
            const float baseline = layout.stops[i].baseline;
            Rect r = underline ? Rect{x0, baseline - 2, x1 - x0, 1} : Rect{x0, baseline + bottom, x1 - x0, top - bottom};
            if (r.width > 0) vb.AddQuad(r, colour);
            i = j + 1;
        }
    };
    if (m_anchor != m_focus) {
        // Selection in display positions: after a composition it would be shifted, but composing clears it.
        selectionOrLine(std::min(m_anchor, m_focus), std::max(m_anchor, m_focus), ToColor32(m_selectionColor), false);
    }
    const Color32 caretColour = ToColor32(caretColor());
    if (!m_composition.empty()) {
        // Underlines the composition, which starts at m_focus in display positions as well.
        selectionOrLine(m_focus, m_focus + m_composition.size(), caretColour, true);
    }
    if (caretVisible()) {
        const auto& s = layout.stops[stopOf(DisplayCaret())];
        // Rounded to a whole unit in the label's space, so the caret does not sit at a fraction of
        // one.
        const float x = std::floor(s.x + 0.5f);
        vb.AddQuad(Rect{x, s.baseline + bottom, static_cast<float>(m_caretWidth), top - bottom}, caretColour);
        m_caretShown = true;
    }
}

}  // namespace ardel::engine
