#pragma once
// A graphic that draws a sprite: one quad over its rect (or, with
// preserveAspect, the largest box of the sprite's shape inside the rect,
// placed by the pivot), texture coordinates from the sprite's rect in its
// texture. Without a sprite it draws a plain quad in its colour.
//
// The scene field "sprite" names a sprite of the content's resources
// ("ui/icons/star") or a sprite in a tagged atlas ({"atlas": "cards",
// "name": "ace"}); an atlas not loaded yet is asked for through the sprite
// atlas registry and the sprite arrives when the request is answered.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/assets/assets.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"

namespace ardel::engine {

class Image : public Graphic, public LayoutElement {
public:
    const std::shared_ptr<Sprite>& sprite() const { return m_sprite; }
    // Cancels a sprite still awaited from an atlas.
    void SetSprite(std::shared_ptr<Sprite> sprite);
    // Asks for sprite `name` of the atlas tagged `tag`; the image keeps its
    // current sprite until the answer comes. False when nobody answers
    // atlas requests (logged).
    bool SetSpriteFromAtlas(const std::string& tag, const std::string& name);
    // Whether a sprite is still awaited from an atlas request.
    bool awaitingSprite() const { return m_awaiting != 0; }

    bool preserveAspect() const { return m_preserveAspect; }
    void SetPreserveAspect(bool on);
    // Sets the size delta to the sprite's pixel size (nothing without a sprite).
    void SetNativeSize();

    std::shared_ptr<Texture> mainTexture() const override;

    // The scene form of the sprite: a resource path, {"atlas", "name"}, or null.
    const nlohmann::json& spriteSource() const { return m_source; }
    void SetSpriteSource(const nlohmann::json& source);

    float preferredWidth() const override;
    float preferredHeight() const override;

    // The box the sprite is drawn in, in the rect's space.
    Rect DrawingRect() const;

protected:
    void OnPopulateMesh(VertexBuffer& vb) override;

private:
    std::shared_ptr<Sprite> m_sprite;
    bool m_preserveAspect = false;
    nlohmann::json m_source;
    std::uint64_t m_awaiting = 0;  // the atlas request the image waits for, 0 none
};

}  // namespace ardel::engine
