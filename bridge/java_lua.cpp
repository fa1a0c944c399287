// CS.JavaObject: what scripts hold of a Java class or object. Its members
// read the handle; the Java calls themselves are AndroidPlatform's.
#include "bridge/java_lua.h"

namespace ardel::lua {

void RegisterJavaBindings() {
    using engine::java::JavaObject;
    Class<JavaObject>("JavaObject")
        .Property("isClass", &JavaObject::isClass)
        .Property("className", &JavaObject::className)
        .Method<&JavaObject::ToString>("ToString");
}

}  // namespace ardel::lua
