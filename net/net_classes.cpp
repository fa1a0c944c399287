#include "engine/scene/component_registry.h"
#include "net/net_manager.h"
#include "net/net_websocket_comp.h"

namespace ardel {

void RegisterNetClasses() {
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<NetWebSocketComp>("NetWebSocketComp");
    registry.Register<NetManagerTaskRunner>("NetManagerTaskRunner");
}

}  // namespace ardel
