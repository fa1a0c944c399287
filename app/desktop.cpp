#include "app/desktop.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

#ifndef ARDEL_DESKTOP_PLUGIN
#define ARDEL_DESKTOP_PLUGIN "ardel_desktop.so"
#endif

namespace ardel::app {

std::string DesktopPluginPath() {
    // Relative to the program, so that the build tree and any install prefix work alike.
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path dir = ec ? std::filesystem::path(".") : self.parent_path();
    return (dir / ARDEL_DESKTOP_PLUGIN).lexically_normal().string();
}

const DesktopPlugin& Desktop() {
#ifdef ARDEL_DESKTOP_BUILT_IN
    return *ardel_desktop_plugin();  // linked into the program (sanitizer builds)
#endif
    static std::mutex lock;
    static const DesktopPlugin* plugin = nullptr;
    std::lock_guard guard(lock);
    if (plugin) return *plugin;
    const std::string path = DesktopPluginPath();
    // Kept open for the rest of the process: the window's code stays in use.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        throw DesktopLoadError("the window and the sound device need " + path + ", which could not be loaded: " +
                               (why ? why : "unknown reason"));
    }
    auto* entry = reinterpret_cast<const DesktopPlugin* (*)()>(::dlsym(handle, "ardel_desktop_plugin"));
    const DesktopPlugin* found = entry ? entry() : nullptr;
    if (!found || found->version != DesktopPlugin::kVersion || !found->openWindow || !found->openAudioDevice) {
        ::dlclose(handle);
        throw DesktopLoadError(path + " is not the desktop plugin of this ardel (rebuild or reinstall ardel)");
    }
    plugin = found;
    return *plugin;
}

}  // namespace ardel::app
