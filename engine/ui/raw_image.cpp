/*
 * Draws one textured quad over the rect; a new texture dirties just the material, while a new uv
 * rect dirties the vertices that carry the coordinates.
 */
#include "engine/ui/raw_image.h"

#include <cmath>

namespace ardel::engine {

void RawImage::SetTexture(std::shared_ptr<Texture> texture) {
    if (texture == m_texture) return;
    m_texture = std::move(texture);
    SetMaterialDirty();
}

void RawImage::SetUVRect(const Rect& uv) {
    if (uv == m_uvRect) return;
    m_uvRect = uv;
    SetVerticesDirty();
}

void RawImage::SetNativeSize() {
    RectNode* rn = rectNode();
    if (!m_texture || !rn) return;
    // A 256 x 128 texture with a uv rect 0.5 wide and 1 high gives 128 x 128.
    rn->SetSizeDelta({std::round(static_cast<float>(m_texture->width()) * m_uvRect.width),
                      std::round(static_cast<float>(m_texture->height()) * m_uvRect.height)});
}

void RawImage::OnPopulateMesh(VertexBuffer& vb) {
    vb.Clear();
    const RectNode* rn = rectNode();
    if (!rn) return;
    const Rect& r = rn->rect();
    const Rect& uv = m_uvRect;
    const Color32 c = ToColor32(color());
    vb.AddQuad(r, c, uv);
}

}  // namespace ardel::engine
