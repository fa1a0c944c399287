/*
 * Matches sprite requests with atlases by tag, in process-wide state. GetSprite answers from a
 * live atlas, or parks the callback under its tag and asks the manager once; Register or the
 * manager's reply later answers those waiters. A waiter list leaves the map before its callbacks
 * run, so they may call back in here.
 */
#include "engine/ui/sprite_atlas_registry.h"

#include <map>
#include <utility>

#include "engine/assets/asset_bundle.h"
#include "engine/base/log.h"

namespace ardel::engine {

namespace {

struct Waiter {
    std::string sprite;
    SpriteAtlasRegistry::SpriteCallback callback;
};

struct State {
    std::map<std::string, std::weak_ptr<SpriteAtlas>, std::less<>> atlases;
    // Tags asked for and not answered yet, with who waits.
    std::map<std::string, std::vector<Waiter>, std::less<>> pending;
};

// Built on first use, so an atlas registered during static initialisation finds it ready.
State& S() {
    static State state;
    return state;
}

void Answer(std::vector<Waiter> waiters, const std::shared_ptr<SpriteAtlas>& atlas) {
    for (auto& w : waiters) {
        std::shared_ptr<Sprite> sprite = atlas ? atlas->GetSprite(w.sprite) : nullptr;
        if (atlas && !sprite) Log::Warning("SpriteAtlas '" + atlas->tag() + "' has no sprite '" + w.sprite + "'");
        if (w.callback) w.callback(std::move(sprite));
    }
}

}  // namespace

void SpriteAtlasRegistry::Register(const std::shared_ptr<SpriteAtlas>& atlas) {
    if (!atlas) return;
    auto& s = S();
    s.atlases[atlas->tag()] = atlas;
    auto it = s.pending.find(atlas->tag());
    if (it == s.pending.end()) return;
    auto waiters = std::move(it->second);
    s.pending.erase(it);
    Answer(std::move(waiters), atlas);
}

void SpriteAtlasRegistry::Unregister(const std::string& tag) { S().atlases.erase(tag); }

std::shared_ptr<SpriteAtlas> SpriteAtlasRegistry::Find(const std::string& tag) {
    auto& atlases = S().atlases;
    auto it = atlases.find(tag);
    if (it == atlases.end()) return nullptr;
    auto atlas = it->second.lock();
    // A dead entry is dropped by the lookup that meets it.
    if (!atlas || atlas->destroyed()) {
        atlases.erase(it);
        return nullptr;
    }
    return atlas;
}

bool SpriteAtlasRegistry::GetSprite(const std::string& tag, const std::string& name, SpriteCallback callback) {
    if (auto atlas = Find(tag)) {
        Answer({Waiter{name, std::move(callback)}}, atlas);
        return true;
    }
    auto& s = S();
    if (auto it = s.pending.find(tag); it != s.pending.end()) {
        it->second.push_back({name, std::move(callback)});
        return true;
    }
    // Parked before the request goes out, because a listener may answer inside RequestAtlas and
    // the reply looks for its waiters here.
    s.pending[tag].push_back({name, std::move(callback)});
    // The tag is captured by value, as the reply may come after GetSprite has returned.
    const bool heard = SpriteAtlasManager::RequestAtlas(tag, [tag](std::shared_ptr<SpriteAtlas> atlas) {
        if (atlas) {
            // Waiters for the asked tag are answered even when the atlas
            // calls itself by another tag.
            if (atlas->tag() != tag) {
                // Asked for "a" and given an atlas tagged "b", this takes out the waiters under
                // "a", then Register stores the atlas as "b" and answers those waiting there. The
                // atlas does not become findable as "a".
                auto& p = S().pending;
                if (auto it = p.find(tag); it != p.end()) {
                    auto waiters = std::move(it->second);
                    p.erase(it);
                    Register(atlas);
                    Answer(std::move(waiters), atlas);
                    return;
                }
            }
            Register(atlas);
            return;
        }
        auto& p = S().pending;
        auto it = p.find(tag);
        if (it == p.end()) return;  // answered already by another listener
        Log::Warning("SpriteAtlas request for tag '" + tag + "' found no atlas");
        auto waiters = std::move(it->second);
        p.erase(it);
        Answer(std::move(waiters), nullptr);
    });
    if (!heard) {
        // If the entry stayed, the next call would join a request that nobody will answer.
        s.pending.erase(tag);
        Log::Warning("SpriteAtlas '" + tag + "' is not loaded and nobody answers the atlas request; sprite '" + name +
                     "' stays empty");
    }
    return heard;
}

// Counts tags, not waiters: three widgets waiting on one tag make 1.
std::size_t SpriteAtlasRegistry::pendingCount() { return S().pending.size(); }

}  // namespace ardel::engine
