#pragma once
// What the script surface holds, as data: the classes bound for scripts'
// direct use, the callback shapes a script function converts to, and the
// members left out. The binder applies the exclusions once every class is
// registered (RegisterClasses).
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "bridge/binding.h"
#include "engine/base/math.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/rect_node.h"

namespace ardel {

class LuaExportConfig {
public:
    // Classes (full names) scripts call most, bound for the lean call path.
    static const std::vector<std::string>& LuaCallNative();

    // Callback shapes a script function becomes when passed where the
    // framework expects one. The framework's own callback types (the
    // HTTP response callback and the delegates of the script host, zip,
    // WebSocket, scroll list, listeners and events) accept functions too.
    using NativeCallLua = std::tuple<std::function<void()>, std::function<double(double, double)>,
                                     std::function<void(int, unsigned int, std::string, std::string)>,
                                     std::function<void(std::string)>, std::function<void(double)>,
                                     std::function<void(int)>, std::function<void(bool)>, std::function<void(float)>,
                                     std::function<void(engine::PointerEventData, engine::RectNode*)>,
                                     std::function<void(engine::Vector2)>>;

    // Members kept out: class full name, member name, and the parameter
    // types that pick an overload when one is meant. Engine and system
    // members only (deprecated, editor-only or access-control operations).
    static const std::vector<std::vector<std::string>>& BlackList();

    // True for members the generated surface leaves out beyond the
    // BlackList: of the generic dictionary class only, its constructors
    // whose first parameter is a sequence, its add-if-absent method and
    // its two-parameter remove.
    static bool MethodFilter(const lua::ClassInfo& cls, const std::string& member, const lua::Callable& overload);

    // Applies BlackList and MethodFilter to the registered classes; returns
    // how many signatures went.
    static std::size_t Apply();
};

}  // namespace ardel
