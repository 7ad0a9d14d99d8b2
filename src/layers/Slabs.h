#pragma once
// Subducting slabs: the USGS Slab2 surfaces as translucent sheets at their scene depth, coloured by
// the quake depth ramp. The embedded file holds one depth grid per region:
//
//   u16 region count, then per region: 4-byte code, f32 lon0 (0..360), f32 lat0, f32 step,
//   u16 nx, u16 ny, nx × ny u16 depths in 0.1 km (0 = no slab), rows south to north.
//
// All little-endian. The file is read the first time the layer is wanted; the bytes are kept so
// a change of depth scale rebuilds the sheets without reading again.

#include "base/Result.h"
#include "geo/DepthScale.h"
#include "geo/FlatMorph.h"
#include "gfx/Node.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace layers {

inline const QString SLAB_PATH = QStringLiteral("/data/slab2.bin");
inline constexpr double SLAB_DEFAULT_OPACITY = 0.45;

struct SlabGrid
{
    float lon0 = 0; // degrees east, 0..360
    float lat0 = 0;
    float step = 0;
    int nx = 0;
    int ny = 0;
    std::vector<std::uint16_t> depths; // nx × ny, row-major from the south; 0.1 km; 0 = none

    std::uint16_t depthAt(int i, int j) const
    {
        return depths[std::size_t(j) * std::size_t(nx) + std::size_t(i)];
    }
};

struct SlabRegions
{
    std::vector<SlabGrid> regions;
};
using SlabFile = base::Result<SlabRegions>;

// Reads every region; a file that ends early, carries bytes after its last region or holds a
// non-finite or non-positive grid step fails with a reason and no regions. Never reads past the end.
SlabFile parseSlabFile(QByteArrayView bytes);

using DepthColorFn = std::function<QVector3D(double depthKm)>;

// One region's sheet: a vertex per node with a depth, two triangles per cell whose corners all
// have one, except across the antimeridian.
struct SlabMeshData
{
    std::vector<float> sphere; // x, y, z per vertex
    std::vector<float> flat;
    std::vector<float> colors; // r, g, b per vertex
    std::vector<std::uint32_t> index;

    std::size_t vertexCount() const { return sphere.size() / 3; }
    std::size_t triangleCount() const { return index.size() / 3; }
};

SlabMeshData buildSlabRegionMesh(const SlabGrid& grid, const geo::DepthScale& scale,
                                 const DepthColorFn& color);

struct SlabLayer
{
    gfx::NodePtr group;              // child of the globe group; hidden until the layer is on
    gfx::MaterialPtr material;       // shared by every region's mesh
    std::optional<QByteArray> bytes; // the file, once read
    std::vector<geo::MorphEntryPtr> entries;
};

// The empty, hidden slab group with its shared material.
SlabLayer makeSlabLayer();

using SlabFileReader = std::function<std::optional<QByteArray>(const QString& servedPath)>;

// Reads the file once (later calls return at once) and builds the sheets. A missing or malformed
// file leaves no meshes, is forgotten so the next call reads again, and is reported in the result.
base::Result<void> loadSlabLayer(SlabLayer& layer, const SlabFileReader& readFile,
                                 const geo::DepthScale& scale, geo::MorphRegistry& registry,
                                 double easedMorph, const DepthColorFn& color);

// Replaces every sheet by one built from the kept bytes (after a change of depth scale); nothing
// before the file has been read.
void rebuildSlabMeshes(SlabLayer& layer, const geo::DepthScale& scale, geo::MorphRegistry& registry,
                       double easedMorph, const DepthColorFn& color);

void setSlabOpacity(SlabLayer& layer, double opacity);

// Shows or hides the sheets; hidden ones sit out the morph and catch up when shown again.
void showSlabs(SlabLayer& layer, bool on, double easedMorph);

} // namespace layers
