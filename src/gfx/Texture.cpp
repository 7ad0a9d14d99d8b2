#include "gfx/Texture.h"

namespace gfx {

TexturePtr makeTexture(QImage image)
{
    auto texture = std::make_shared<Texture>();
    texture->image = std::move(image);
    return texture;
}

} // namespace gfx
