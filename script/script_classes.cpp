

namespace ardel {

// Component classes of the script host; filled in as they are written.
void RegisterScriptClasses() {}

}  // namespace ardel
