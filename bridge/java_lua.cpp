// CS.JavaObject: what scripts hold of a Java class or object. Its members
// read the handle; the Java calls themselves are AndroidPlatform's.
#include "bridge/java_lua.h"

namespace ardel::lua {

void RegisterJavaBindings() {
    using engine::java::JavaObject;
    Class<JavaObject>("JavaObject")
        .Property("isClass", [](const JavaObject& o) { return o.isClass(); })
        .Property("className", [](const JavaObject& o) { return o.className(); })
        .Method("ToString", [](const JavaObject& o) { return o.ToString(); });
}

}  // namespace ardel::lua
