#pragma once
// Sprite atlases by tag. Atlases loaded from content register themselves
// here; a widget that needs a sprite of an atlas whose tag is not loaded
// asks through GetSprite, which raises the engine's atlas request
// (SpriteAtlasManager) once per tag and hands the sprite to every waiter
// when a listener answers. The registry holds atlases weakly: it never keeps
// one alive that nothing else uses.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/assets.h"

namespace ardel::engine {

class SpriteAtlasRegistry {
public:
    using SpriteCallback = std::function<void(std::shared_ptr<Sprite>)>;

    // Makes the atlas findable by its tag (replacing an earlier one of that
    // tag) and answers whoever waits for it. Null is ignored.
    static void Register(const std::shared_ptr<SpriteAtlas>& atlas);
    static void Unregister(const std::string& tag);
    // The live atlas of that tag, or nullptr.
    static std::shared_ptr<SpriteAtlas> Find(const std::string& tag);

    // The sprite `name` of atlas `tag`, handed to `callback`: at once when the
    // atlas is loaded, else once the atlas request is answered. The callback
    // gets nullptr when the atlas has no such sprite or the request found
    // nothing; it is never called when nobody listens to the request (that
    // is logged). Returns false only when nobody listens.
    static bool GetSprite(const std::string& tag, const std::string& name, SpriteCallback callback);
    // Requests still waiting for an answer, for tests and tools.
    static std::size_t pendingCount();
};

}  // namespace ardel::engine
