#include "engine/scene/object.h"

#include <atomic>

namespace ardel::engine {

namespace {
std::atomic<std::int64_t> g_nextInstanceId{1};
}

Object::Object(std::string name)
    : m_name(std::move(name)),
      m_instanceId(g_nextInstanceId.fetch_add(1, std::memory_order_relaxed)),
      m_control(std::make_shared<ObjectControl>()) {
    m_control->object = this;
}

Object::~Object() { m_control->object = nullptr; }

void Object::SetName(std::string name) {
    m_name = std::move(name);
    Renamed();
}

}  // namespace ardel::engine
