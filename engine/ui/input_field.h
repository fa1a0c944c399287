#pragma once
// A text input field: a selectable that, once focused, takes the keyboard.
//
// Focus: a press on the interactable field selects it (the event system's
// selection) and focuses it with the caret at the press; selecting it
// otherwise (Tab, a script) focuses it with all its text selected. A press
// elsewhere, Escape, Return in a single-line field, Tab (which moves the
// selection on) or losing the selection ends the edit. Only a focused field
// takes text.
//
// Editing works on code points: caretPosition, selectionAnchorPosition and
// selectionFocusPosition count them. Backspace removes one code point;
// Delete, Left and Right step over a whole character (a base with its
// combining marks, a joined emoji), so no edit leaves invalid UTF-8.
// Shift extends the selection, Control (or Command) steps by words and
// gives Ctrl+A (select all), Ctrl+C, Ctrl+X, Ctrl+V (the input's
// clipboard: the system's in a window). The content type refuses what it
// does not take; characterLimit counts code points. Password and Pin show
// one '*' per code point and never copy to the clipboard.
//
// Events: onValueChanged on every change of the text, onSubmit on Return in
// a single-line or multi-line-submit field (then the edit ends), onEndEdit
// when the edit ends.
//
// The label (textComponent) shows the text, or while focused the part that
// fits around the caret in a single-line field; the placeholder shows while
// the text is empty and the field is not focused. The caret (blinking at
// caretBlinkRate, steady under a fixed frame clock), the selection and an
// input method's underlined composition are drawn by a graphic the field
// adds beside its label ("<name> Input Caret"), drawn before the label.
#include <cstdint>
#include <string>

#include "engine/ui/graphic.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text_editing.h"
#include "engine/ui/ui_event.h"
#include "engine/ui/ui_text.h"

namespace ardel::engine {

class Input;
class InputField;

// The field's caret, selection and composition, in the label's space.
class InputFieldCaret : public Graphic {
public:
    InputFieldCaret() { SetRaycastTarget(false); }
    InputField* field() const { return m_field.get(); }

protected:
    void OnPopulateMesh(VertexBuffer& vb) override;

private:
    friend class InputField;
    Handle<InputField> m_field;
};

class InputField : public Selectable,
                   public KeyboardHandler,
                   public SubmitHandler,
                   public BeginDragHandler,
                   public DragHandler,
                   public EndDragHandler {
public:
    using ContentType = textedit::ContentType;
    enum class LineType { SingleLine = 0, MultiLineSubmit = 1, MultiLineNewline = 2 };
    // Blinks a second.
    static constexpr float kDefaultCaretBlinkRate = 0.85f;

    InputField();

    const std::string& text() const { return m_text; }
    // Kept to what the content and line type take and the limit; tells
    // onValueChanged when the text changed.
    void SetText(const std::string& value);
    void SetTextWithoutNotify(const std::string& value);
    // 0 is no limit. A lower limit cuts the current text (without notifying).
    int characterLimit() const { return m_characterLimit; }
    void SetCharacterLimit(int limit);
    ContentType contentType() const { return m_contentType; }
    void SetContentType(ContentType type);
    LineType lineType() const { return m_lineType; }
    void SetLineType(LineType type);
    bool multiLine() const { return m_lineType != LineType::SingleLine; }
    bool readOnly() const { return m_readOnly; }
    void SetReadOnly(bool on) { m_readOnly = on; }
    float caretBlinkRate() const { return m_caretBlinkRate; }
    void SetCaretBlinkRate(float rate);
    int caretWidth() const { return m_caretWidth; }
    void SetCaretWidth(int width);
    // The label's colour unless set.
    Color caretColor() const;
    void SetCaretColor(const Color& c);
    const Color& selectionColor() const { return m_selectionColor; }
    void SetSelectionColor(const Color& c);

    Text* textComponent() const;
    void SetTextComponent(Text* text);
    Graphic* placeholder() const;
    void SetPlaceholder(Graphic* graphic);
    const std::string& textComponentPath() const { return m_textPath; }
    void SetTextComponentPath(std::string path);
    const std::string& placeholderPath() const { return m_placeholderPath; }
    void SetPlaceholderPath(std::string path);

    // --- focus and caret
    bool isFocused() const { return m_focused; }
    // Selects and focuses the field (when interactable and live).
    void ActivateInputField();
    // Ends the edit: onEndEdit with the text.
    void DeactivateInputField();
    int caretPosition() const { return static_cast<int>(m_focus); }
    void SetCaretPosition(int position);
    int selectionAnchorPosition() const { return static_cast<int>(m_anchor); }
    void SetSelectionAnchorPosition(int position);
    int selectionFocusPosition() const { return static_cast<int>(m_focus); }
    void SetSelectionFocusPosition(int position);
    void SelectAll();
    // Whether the blinking caret shows now.
    bool caretVisible() const;
    // Code points of the text as the label shows it from (a single-line
    // field scrolled along).
    int drawStart() const { return static_cast<int>(m_drawStart); }

    // Typed text at the caret, replacing the selection, kept to the rules.
    void Append(const std::string& typed);
    // Ends the edit without focus: tells onEndEdit with the text.
    void EndEdit();
    // Refreshes the label now.
    void ForceLabelUpdate();
    // The text with the password mask applied: what the label and the tree dump show.
    std::string shownText() const;

    UiEvent<std::string> onValueChanged;
    UiEvent<std::string> onEndEdit;
    UiEvent<std::string> onSubmit;

    bool OnKeyboardEvent(const KeyboardEvent& event) override;
    void OnSubmit(BaseEventData& data) override;
    // A press places the caret (Shift extends the selection); a second press
    // within the double-click time selects the word there; dragging from a
    // press in the focused field extends the selection to the pointer.
    void OnPointerDown(PointerEventData& data) override;
    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;
    void OnSelect(BaseEventData& data) override;
    void OnDeselect(BaseEventData& data) override;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void LateUpdate() override;

private:
    friend class InputFieldCaret;
    bool Assign(std::u32string value);  // true when the text changed
    std::u32string Filter(const std::u32string& value) const;
    void Focus(bool selectAll);
    void Insert(const std::u32string& typed);
    void DeleteRange(std::size_t from, std::size_t to);
    bool DeleteSelection();
    void Changed();
    void MoveTo(std::size_t position, bool extend);
    void CaretMoved();
    std::size_t PositionAt(Vector2 screenPoint) const;
    std::size_t LineEdge(bool end) const;
    std::size_t LineStep(int direction) const;
    std::u32string Display() const;
    std::size_t DisplayCaret() const;
    void UpdateWindow(const std::u32string& display);
    void EnsureCaret();
    void SyncCaretRect();
    Rect CaretScreenRect() const;
    void FillCaret(VertexBuffer& vb) const;
    Input* TheInput() const;

    std::u32string m_chars;
    std::string m_text;
    int m_characterLimit = 0;
    ContentType m_contentType = ContentType::Standard;
    LineType m_lineType = LineType::SingleLine;
    bool m_readOnly = false;
    float m_caretBlinkRate = kDefaultCaretBlinkRate;
    int m_caretWidth = 1;
    bool m_customCaretColor = false;
    Color m_caretColor{0.196f, 0.196f, 0.196f, 1};
    Color m_selectionColor{168 / 255.0f, 206 / 255.0f, 1.0f, 192 / 255.0f};

    bool m_focused = false;
    bool m_selecting = false;  // inside our own selection call
    bool m_pointerFocus = false;  // focused by a press: the press places the caret
    bool m_dragSelecting = false;  // a left-button drag that began on the focused field
    double m_lastPressTime = -1;   // unscaled time of the last left press, for double-clicks
    std::size_t m_lastPressAt = 0;
    std::size_t m_anchor = 0, m_focus = 0;
    std::u32string m_composition;
    int m_compositionCursor = -1;
    std::size_t m_drawStart = 0, m_drawEnd = 0;  // display code points the label shows
    double m_blinkStart = 0;
    mutable bool m_caretShown = false;  // what the caret graphic last drew
    Handle<InputFieldCaret> m_caret;

    mutable Handle<Text> m_textComponent;
    mutable Handle<Graphic> m_placeholder;
    std::string m_textPath, m_placeholderPath;
};

// The first `limit` code points of a UTF-8 text (the whole text when limit <= 0).
std::string CutToCodePoints(const std::string& text, int limit);

}  // namespace ardel::engine
