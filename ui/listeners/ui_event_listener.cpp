/*
 * Turns UI events into calls of the callback fields. A click takes its own path: OnPointerClick
 * picks and plays a sound, then SendPointerClick runs one handler. The other events go straight
 * through a Call overload, which skips an unset callback.
 */
#include "ui/listeners/ui_event_listener.h"

#include <stdexcept>

#include "core/click_sound.h"
#include "engine/scene/scene_object.h"

namespace ardel::Kiv {

std::string UIEventListener::clickSound;
std::int32_t UIEventListener::soundVolume = 1;

UIEventListener* UIEventListener::Get(engine::SceneObject* go) {
    if (!go) throw std::invalid_argument("UIEventListener.Get needs a scene object");
    if (auto* existing = go->GetComponent<UIEventListener>()) return existing;
    return go->AddComponent<UIEventListener>();
}

UIEventListener* UIEventListener::Get(engine::SceneObject* go, std::int32_t index) {
    // There is one listener per object, so a later call with another index overwrites the first
    // for every holder of the pointer.
    UIEventListener* listener = Get(go);
    listener->m_index = index;
    return listener;
}

UIEventListener* UIEventListener::Get(engine::SceneObject* go, const std::string& name) {
    UIEventListener* listener = Get(go);
    listener->m_name = name;
    return listener;
}

void UIEventListener::OnPointerClick(engine::PointerEventData&) {
    // Without a click callback there is no sound either, and onClickSound is not asked.
    if (!onClick && !onIntClick && !onStringClick) return;
    std::string name = onClickSound ? onClickSound() : std::string();
    // onClickSound is asked on every click, so its answer may vary; an empty one falls back to the
    // shared clickSound.
    if (name.empty()) name = clickSound;
    if (!name.empty()) core::PlayClickSound(name, static_cast<float>(soundVolume));
    SendPointerClick();
}

void UIEventListener::SendPointerClick() {
    // Copies: a handler may replace the fields or destroy this listener.
    if (onClick) {
        VoidDelegate handler = onClick;
        handler(sceneObject());
    } else if (onIntClick) {
        IntDelegate handler = onIntClick;
        handler(sceneObject(), m_index);
    } else if (onStringClick) {
        StringDelegate handler = onStringClick;
        // The handler gets the name by reference, so it must not point into a listener the handler
        // may destroy.
        const std::string name = m_name;
        handler(sceneObject(), name);
    }
}

void UIEventListener::Call(const VoidDelegate& handler) {
    if (!handler) return;
    // Runs from a copy for the same reason as in SendPointerClick.
    VoidDelegate copy = handler;
    copy(sceneObject());
}

void UIEventListener::Call(const PointerEvent_Delegate& handler, engine::PointerEventData& eventData) {
    if (!handler) return;
    PointerEvent_Delegate copy = handler;
    copy(sceneObject(), eventData);
}

void UIEventListener::OnPointerDown(engine::PointerEventData&) { Call(onDown); }
void UIEventListener::OnPointerUp(engine::PointerEventData&) { Call(onUp); }
void UIEventListener::OnPointerEnter(engine::PointerEventData&) { Call(onEnter); }
void UIEventListener::OnPointerExit(engine::PointerEventData&) { Call(onExit); }
void UIEventListener::OnSelect(engine::BaseEventData&) { Call(onSelect); }
void UIEventListener::OnUpdateSelected(engine::BaseEventData&) { Call(onUpdateSelect); }
void UIEventListener::OnBeginDrag(engine::PointerEventData& eventData) { Call(onBeginDrag, eventData); }
void UIEventListener::OnDrag(engine::PointerEventData& eventData) { Call(onDrag, eventData); }
void UIEventListener::OnEndDrag(engine::PointerEventData& eventData) { Call(onEndDrag, eventData); }

}  // namespace ardel::Kiv
