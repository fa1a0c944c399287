#pragma once
// A graphic that draws a texture (not a sprite): one quad over its rect with
// the texture coordinates of uvRect (the whole texture by default; values
// outside 0..1 repeat or clamp as the texture's sampler does).
#include <memory>

#include "engine/assets/assets.h"
#include "engine/ui/graphic.h"

namespace ardel::engine {

class RawImage : public Graphic {
public:
    const std::shared_ptr<Texture>& texture() const { return m_texture; }
    void SetTexture(std::shared_ptr<Texture> texture);
    const Rect& uvRect() const { return m_uvRect; }
    void SetUVRect(const Rect& uv);
    // Sets the size delta to the texture's pixel size times the uv rect's size.
    void SetNativeSize();

    std::shared_ptr<Texture> mainTexture() const override { return m_texture; }

protected:
    void OnPopulateMesh(VertexBuffer& vb) override;

private:
    std::shared_ptr<Texture> m_texture;
    Rect m_uvRect{0, 0, 1, 1};
};

}  // namespace ardel::engine
