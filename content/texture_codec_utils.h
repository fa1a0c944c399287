#pragma once
// Image bytes to textures and textures to image bytes, for scripts.
// Byte buffers are std::strings.
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/assets.h"

namespace ardel::TextureCodecUtils {

// A new readable w x h texture with the PNG or JPEG image in `bytes` decoded
// into it; the image's own size and format replace w x h. When the bytes are
// not an image the texture stays w x h. Throws std::invalid_argument for a
// size outside 0..engine::Texture2D::kMaxSize.
std::shared_ptr<engine::Texture2D> TextureLoadImage(int w, int h, std::string_view bytes);
// The texture's pixels as PNG (RGBA); empty for an empty texture.
std::string TextureEncodeToPNG(const engine::Texture2D& texture);
// The texture's pixels as JPEG at quality 75; empty for an empty texture.
std::string TextureEncodeToJPG(const engine::Texture2D& texture);

}  // namespace ardel::TextureCodecUtils
