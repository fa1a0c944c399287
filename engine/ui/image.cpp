/*
 * Keeps a sprite together with the scene form it came from, and turns the sprite into one textured
 * quad. Sprites arrive directly, by resource path or through an atlas request that may be answered
 * during the call or later; m_awaiting holds the number of the request still wanted, so a late
 * answer to a replaced one is dropped. SetSprite is where all these routes end, and it clears both
 * the request and the scene form, so callers record their source after it.
 */
#include "engine/ui/image.h"

#include <stdexcept>

#include "engine/assets/resources.h"
#include "engine/base/log.h"
#include "engine/ui/sprite_atlas_registry.h"

namespace ardel::engine {

namespace {
// Counts from 1 across all images, which leaves 0 free to mean that nothing is awaited.
std::uint64_t NextRequest() {
    static std::uint64_t next = 0;
    return ++next;
}
}  // namespace

void Image::SetSprite(std::shared_ptr<Sprite> sprite) {
    // Comes before the equality test, so setting the sprite already shown still cancels a pending
    // request.
    m_awaiting = 0;
    if (sprite == m_sprite) return;
    m_sprite = std::move(sprite);
    m_source = nullptr;  // a sprite set from code has no scene form
    SetAllDirty();
}

bool Image::SetSpriteFromAtlas(const std::string& tag, const std::string& name) {
    const std::uint64_t request = NextRequest();
    // Stored before the registry is asked, because an answer given inside GetSprite must already
    // find its number here.
    m_awaiting = request;
    Handle<Image> self(this);
    const bool heard = SpriteAtlasRegistry::GetSprite(tag, name, [self, request, tag, name](std::shared_ptr<Sprite> sprite) {
        Image* image = self.get();
        // Gone, or asked for something else since.
        if (!image || image->m_awaiting != request) return;
        image->SetSprite(std::move(sprite));
        // Has to follow SetSprite, which resets the source when the sprite changes.
        image->m_source = {{"atlas", tag}, {"name", name}};
    });
    // Still equal means no answer came during the call. The source is recorded at once, so the
    // scene form names the awaited sprite while the old one is still drawn; if nobody listens, the
    // wait ends here.
    if (m_awaiting == request) {
        if (!heard) m_awaiting = 0;
        m_source = {{"atlas", tag}, {"name", name}};
    }
    return heard;
}

void Image::SetSpriteSource(const nlohmann::json& source) {
    if (source.is_null()) {
        SetSprite(nullptr);
        return;
    }
    if (source.is_string()) {
        const auto path = source.get<std::string>();
        auto sprite = Resources::Load<Sprite>(path, AssetKind::Sprite);
        if (!sprite) Log::Warning("Image: no sprite resource '" + path + "'");
        SetSprite(std::move(sprite));
        // Kept even when loading failed, so a missing resource does not lose its path from the
        // scene form.
        m_source = source;
        return;
    }
    if (source.is_object() && source.contains("atlas") && source["atlas"].is_string() && source.contains("name") &&
        source["name"].is_string()) {
        SetSpriteFromAtlas(source["atlas"].get<std::string>(), source["name"].get<std::string>());
        return;
    }
    throw std::invalid_argument("sprite is a resource path, {\"atlas\": TAG, \"name\": SPRITE} or null");
}

void Image::SetPreserveAspect(bool on) {
    if (on == m_preserveAspect) return;
    m_preserveAspect = on;
    SetVerticesDirty();
}

void Image::SetNativeSize() {
    RectNode* rn = rectNode();
    if (!m_sprite || !rn) return;
    rn->SetSizeDelta({m_sprite->rect().width, m_sprite->rect().height});
}

std::shared_ptr<Texture> Image::mainTexture() const { return m_sprite ? m_sprite->texture() : nullptr; }

float Image::preferredWidth() const { return m_sprite ? m_sprite->rect().width : 0; }
float Image::preferredHeight() const { return m_sprite ? m_sprite->rect().height : 0; }

Rect Image::DrawingRect() const {
    const RectNode* rn = rectNode();
    if (!rn) return {};
    Rect r = rn->rect();
    // Sizes of zero or less would make the ratios below meaningless or divide by zero, so the full
    // rect is used.
    if (!m_preserveAspect || !m_sprite || m_sprite->rect().width <= 0 || m_sprite->rect().height <= 0 || r.width <= 0 ||
        r.height <= 0) {
        return r;
    }
    const float spriteRatio = m_sprite->rect().width / m_sprite->rect().height;
    const float rectRatio = r.width / r.height;
    const Vector2 pivot = rn->pivot();
    // A 200 by 100 rect has ratio 2. A 100 by 25 sprite (ratio 4) keeps the width and gets height
    // 50; a square one keeps the height and gets width 100. The pivot splits the room left over:
    // 0.5 puts half on either side.
    if (spriteRatio > rectRatio) {
        const float h = r.width / spriteRatio;
        r.y += (r.height - h) * pivot.y;
        r.height = h;
    } else {
        const float w = r.height * spriteRatio;
        r.x += (r.width - w) * pivot.x;
        r.width = w;
    }
    return r;
}

void Image::OnPopulateMesh(VertexBuffer& vb) {
    vb.Clear();
    if (!rectNode()) return;
    const Rect r = DrawingRect();
    Rect uv{0, 0, 1, 1};
    if (m_sprite && m_sprite->texture() && m_sprite->texture()->width() > 0 && m_sprite->texture()->height() > 0) {
        // The sprite's rect counts from the texture's bottom-left corner, as uvs do.
        const auto w = static_cast<float>(m_sprite->texture()->width());
        const auto h = static_cast<float>(m_sprite->texture()->height());
        const Rect& s = m_sprite->rect();
        // Holds a corner and a size, not two corners: a 32 by 32 sprite at (64, 0) in a 256 by 128
        // texture gives 0.25, 0, 0.125, 0.25.
        uv = {s.x / w, s.y / h, s.width / w, s.height / h};
    }
    const Color32 c = ToColor32(color());
    vb.AddQuad(r, c, uv);
}

}  // namespace ardel::engine
