#include "engine/scene/component.h"

#include "engine/scene/scene_object.h"

#include <stdexcept>
#include <utility>

#include "engine/scene/component_registry.h"
#include "engine/scene/engine.h"

namespace ardel::engine {

Transform& Component::transform() const { return m_owner->transform(); }

Component::Component() = default;

Component::~Component() {
    if (m_engine) m_engine->Unregister(*this);
}

Engine& Component::engine() const {
    if (!m_engine) throw std::logic_error("component is not attached to a scene object");
    return *m_engine;
}

void Component::SetUpdateMask(unsigned char mask) {
    if (mask == m_updateMask) return;
    m_updateMask = mask;
    if (m_engine) m_engine->m_phaseListsDirty = true;
}

std::string_view Component::className() const { return m_class ? std::string_view(m_class->fullName) : ""; }

void Component::SetEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    if (!m_engine || !m_owner) return;
    if (enabled) {
        if (m_owner->activeInHierarchy() && m_awoken && !m_live && !destroy_pending()) {
            m_live = true;
            if (!m_started) m_engine->QueueStart(*this);
            m_engine->Invoke([this] { OnEnable(); });
        }
    } else if (m_live) {
        m_live = false;
        m_engine->Invoke([this] { OnDisable(); });
    }
}

TaskHandle Component::StartTask(FrameTask task, std::string name) {
    return engine().StartTask(*this, std::move(task), std::move(name));
}
void Component::StopTask(std::string_view name) { engine().StopTasks(*this, name); }
void Component::StopTask(const TaskHandle& task) { engine().StopTask(task); }
void Component::StopAllTasks() { engine().StopAllTasks(*this); }

}  // namespace ardel::engine
