#pragma once
// A 2D texture from a QImage. The renderer uploads it the first time it is drawn and again
// whenever needsUpdate is set (it clears the flag), e.g. after repainting the image with QPainter.
#include <QImage>
#include <memory>

namespace gfx {

struct Texture
{
    enum Wrap { ClampToEdge, Repeat, MirroredRepeat };
    enum Filter { Nearest, Linear };

    QImage image;
    Wrap wrapS = ClampToEdge;
    Wrap wrapT = ClampToEdge;
    Filter minFilter = Linear; // with generateMipmaps: trilinear
    Filter magFilter = Linear;
    bool generateMipmaps = true;
    // Anisotropic filtering (sharper at grazing angles) where the driver offers it; 1 is off.
    float maxAnisotropy = 1;
    // Image row 0 is the top; flipped so that texture coordinate v = 1 samples the top row.
    bool flipY = true;
    bool needsUpdate = true;
};
using TexturePtr = std::shared_ptr<Texture>;

TexturePtr makeTexture(QImage image);

} // namespace gfx
