#pragma once
// A 2D texture from a QImage. The renderer uploads it the first time it is drawn and again
// whenever needsUpdate is set (it clears the flag), e.g. after repainting the image with QPainter.
#include <QImage>
#include <memory>
#include <vector>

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
    // Filled by prepareTexture and consumed by the next upload: the image in upload form (RGBA,
    // flipped as flipY says) and, with generateMipmaps, every smaller level down to 1 x 1.
    std::vector<QImage> preparedLevels;
};
using TexturePtr = std::shared_ptr<Texture>;

TexturePtr makeTexture(QImage image);

// Does the CPU side of the next upload ahead of it, so that the upload only copies: converts the
// image and, with generateMipmaps, builds each smaller level as the average of 2 x 2 texels of the
// level above, as the driver would. Safe on any thread while no renderer draws the texture yet;
// a large image's levels take a good part of a second on a software rasteriser's upload.
void prepareTexture(Texture& texture);
// The level below `level` (RGBA8888): half its size, at least 1 x 1, each texel the rounded
// average of the 2 x 2 above it (the last row or column repeated when the size is odd).
QImage halfLevel(const QImage& level);

} // namespace gfx
