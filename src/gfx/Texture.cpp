/*
 * Wraps an image in a shared Texture and prepares its upload form: prepareTexture converts to
 * RGBA8888, flips when flipY is set and, with generateMipmaps, appends halfLevel results down to 1
 * x 1, so a 5 x 3 image yields 5 x 3, 2 x 1 and 1 x 1.
 */
#include "gfx/Texture.h"

#include <algorithm>

namespace gfx {

TexturePtr makeTexture(QImage image)
{
    auto texture = std::make_shared<Texture>();
    texture->image = std::move(image);
    return texture;
}

QImage halfLevel(const QImage& level)
{
    const int w = level.width(), h = level.height();
    QImage half(std::max(1, w / 2), std::max(1, h / 2), QImage::Format_RGBA8888);
    for (int y = 0; y < half.height(); ++y) {
        const uchar* top = level.constScanLine(std::min(2 * y, h - 1));
        const uchar* bottom = level.constScanLine(std::min(2 * y + 1, h - 1));
        uchar* out = half.scanLine(y);
        for (int x = 0; x < half.width(); ++x) {
            const int left = 4 * std::min(2 * x, w - 1), right = 4 * std::min(2 * x + 1, w - 1);
            for (int c = 0; c < 4; ++c)
                out[4 * x + c] =
                    uchar((top[left + c] + top[right + c] + bottom[left + c] + bottom[right + c] + 2) / 4);
        }
    }
    return half;
}

void prepareTexture(Texture& texture)
{
    texture.preparedLevels.clear();
    QImage image = texture.image.convertToFormat(QImage::Format_RGBA8888);
    // A null image leaves preparedLevels empty.
    if (image.isNull()) return;
    if (texture.flipY) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 9, 0)
        image.flip(Qt::Vertical);
#else
        image = image.mirrored();
#endif
    }
    texture.preparedLevels.push_back(std::move(image));
    if (!texture.generateMipmaps) return;
    while (texture.preparedLevels.back().width() > 1 || texture.preparedLevels.back().height() > 1)
        texture.preparedLevels.push_back(halfLevel(texture.preparedLevels.back()));
}

} // namespace gfx
