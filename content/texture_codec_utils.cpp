#include "content/texture_codec_utils.h"

#include "engine/assets/image_codec.h"

namespace ardel::TextureCodecUtils {

std::shared_ptr<engine::Texture2D> TextureLoadImage(int w, int h, std::string_view bytes) {
    auto texture = std::make_shared<engine::Texture2D>("", w, h);
    texture->LoadImage(bytes);  // failure is not reported: the texture is returned either way
    return texture;
}

std::string TextureEncodeToPNG(const engine::Texture2D& texture) {
    return engine::codec::EncodePNG(texture.width(), texture.height(), texture.GetRawTextureData().data());
}

std::string TextureEncodeToJPG(const engine::Texture2D& texture) {
    return engine::codec::EncodeJPG(texture.width(), texture.height(), texture.GetRawTextureData().data(), 75);
}

}  // namespace ardel::TextureCodecUtils
