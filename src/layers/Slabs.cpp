/*
 * Decodes the little-endian slab file into per-region depth grids and turns each grid into a
 * morphing triangle mesh. loadSlabLayer reads the file once through the caller's reader;
 * buildSlabMeshes parses it, meshes each region with buildSlabRegionMesh and registers every mesh
 * with the morph registry. The bytes are kept only after a successful build, so rebuildSlabMeshes
 * can reuse them, while showSlabs and setSlabOpacity act on the shared group, entries and
 * material.
 */
#include "layers/Slabs.h"

#include "geo/DrawOrder.h"

#include <QDebug>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace layers {

namespace {

// 4-byte code + three f32 (12) + two u16 (4) = 20 bytes.
constexpr std::size_t REGION_HEADER_BYTES = 20;
// Marks a grid node with no depth, hence no vertex.
constexpr std::uint32_t NO_VERTEX = std::numeric_limits<std::uint32_t>::max();

// Little-endian reads over a bounded view; every read checks what is left first.
class Reader
{
  public:
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes) {}

    std::size_t left() const { return std::size_t(m_bytes.size()) - m_at; }
    bool has(std::size_t n) const { return left() >= n; }
    // u16 and f32 advance without checking; callers test has() first.
    void skip(std::size_t n) { m_at += n; }

    std::uint16_t u16()
    {
        const auto* p = reinterpret_cast<const unsigned char*>(m_bytes.data()) + m_at;
        m_at += 2;
        // Bytes 0x34 0x12 give 0x1234 whatever the host byte order.
        return std::uint16_t(p[0] | (p[1] << 8));
    }
    float f32()
    {
        const auto* p = reinterpret_cast<const unsigned char*>(m_bytes.data()) + m_at;
        m_at += 4;
        const std::uint32_t bits = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) |
                                   (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
        // The bit pattern is assembled little-endian and reinterpreted, so the float does not
        // depend on host byte order.
        return std::bit_cast<float>(bits);
    }

  private:
    QByteArrayView m_bytes;
    std::size_t m_at = 0;
};

base::Failure failed(QString reason)
{
    return base::fail(std::move(reason));
}

void clearMeshes(SlabLayer& layer, geo::MorphRegistry& registry)
{
    for (const auto& entry : layer.entries)
        geo::removeMorph(registry, entry);
    // The registry holds none of this layer's old entries once new ones are registered.
    layer.entries.clear();
    if (layer.group) layer.group->clear();
}

// Builds the sheets; a failure (with no meshes left) when the bytes do not read.
base::Result<void> buildSlabMeshes(SlabLayer& layer, QByteArrayView bytes, const geo::DepthScale& scale,
                                   geo::MorphRegistry& registry, double easedMorph, const DepthColorFn& color)
{
    // Cleared first, so a parse failure leaves the layer with no meshes.
    clearMeshes(layer, registry);
    SlabFile file = parseSlabFile(bytes);
    if (!file) return base::fail(file.error());
    for (const SlabGrid& grid : file->regions) {
        SlabMeshData mesh = buildSlabRegionMesh(grid, scale, color);
        if (mesh.index.empty()) continue;
        auto geometry = std::make_shared<gfx::Geometry>();
        // mesh.sphere is passed here before being moved into registerMorph below; swapping the two
        // would hand setAttribute a moved-from vector.
        geometry->setAttribute("position", mesh.sphere, 3);
        geometry->setAttribute("color", std::move(mesh.colors), 3);
        geometry->setIndex(std::move(mesh.index));
        layer.entries.push_back(
            geo::registerMorph(registry, geometry, std::move(mesh.sphere), std::move(mesh.flat), easedMorph));
        // Every region's mesh shares layer.material, so setSlabOpacity changes all sheets at once.
        auto node = gfx::makeMesh(geometry, layer.material);
        node->name = "slab";
        node->renderOrder = geo::BAND_SLABS.renderOrder;
        layer.group->add(node);
    }
    return {};
}

} // namespace

SlabFile parseSlabFile(QByteArrayView bytes)
{
    Reader in(bytes);
    if (!in.has(2)) return failed(QStringLiteral("no region count"));
    const int count = in.u16();
    SlabRegions file;
    // Reserves for the declared count (at most 65535) before any region is checked.
    file.regions.reserve(std::size_t(count));
    for (int r = 0; r < count; ++r) {
        if (!in.has(REGION_HEADER_BYTES))
            return failed(QStringLiteral("region %1 of %2 ends in its header").arg(r + 1).arg(count));
        in.skip(4); // the region's code
        SlabGrid grid;
        grid.lon0 = in.f32();
        grid.lat0 = in.f32();
        grid.step = in.f32();
        grid.nx = in.u16();
        grid.ny = in.u16();
        if (!std::isfinite(grid.lon0) || !std::isfinite(grid.lat0) || !std::isfinite(grid.step) ||
            grid.step <= 0)
            return failed(QStringLiteral("region %1 has an unusable grid origin or step").arg(r + 1));
        // Counted in size_t so 65535 × 65535 cannot overflow int; nx 3, ny 2 gives 6 nodes needing
        // 12 bytes.
        const std::size_t nodes = std::size_t(grid.nx) * std::size_t(grid.ny);
        if (!in.has(nodes * 2))
            return failed(QStringLiteral("region %1 of %2 ends in its depth grid").arg(r + 1).arg(count));
        grid.depths.resize(nodes);
        for (std::size_t k = 0; k < nodes; ++k)
            grid.depths[k] = in.u16();
        file.regions.push_back(std::move(grid));
    }
    // Trailing bytes fail the whole file rather than being ignored.
    if (in.left() != 0) return failed(QStringLiteral("%1 bytes after the last region").arg(in.left()));
    return file;
}

SlabMeshData buildSlabRegionMesh(const SlabGrid& grid, const geo::DepthScale& scale,
                                 const DepthColorFn& color)
{
    SlabMeshData mesh;
    const std::size_t nodes = std::size_t(grid.nx) * std::size_t(grid.ny);
    // A depth count other than nx × ny yields an empty mesh, which buildSlabMeshes skips.
    if (grid.depths.size() != nodes) return mesh;
    // Maps each node to its vertex; nodes without depth get none, so vertex indices are compacted.
    std::vector<std::uint32_t> vertexOf(nodes, NO_VERTEX);
    std::vector<double> lonOf;
    for (int j = 0; j < grid.ny; ++j) {
        const double lat = double(grid.lat0) + j * double(grid.step);
        for (int i = 0; i < grid.nx; ++i) {
            const std::uint16_t raw = grid.depthAt(i, j);
            if (raw == 0) continue;
            double lon = double(grid.lon0) + i * double(grid.step);
            // lon0 is stored 0..360; 190 becomes −170.
            if (lon > 180) lon -= 360;
            // Depths are tenths of a km: 1234 gives 123.4 km.
            const double km = raw / 10.0;
            const QVector3D s = geo::latLonDepthToVector3(scale, lat, lon, km);
            const QVector3D f = geo::flatPoint(scale, lat, lon, km, 1);
            // Without a colour function every vertex is white.
            const QVector3D c = color ? color(km) : QVector3D(1, 1, 1);
            vertexOf[std::size_t(j) * std::size_t(grid.nx) + std::size_t(i)] = std::uint32_t(lonOf.size());
            // The wrapped longitude of each vertex, for the antimeridian test below.
            lonOf.push_back(lon);
            mesh.sphere.insert(mesh.sphere.end(), {s.x(), s.y(), s.z()});
            mesh.flat.insert(mesh.flat.end(), {f.x(), f.y(), f.z()});
            mesh.colors.insert(mesh.colors.end(), {c.x(), c.y(), c.z()});
        }
    }
    const auto at = [&](int i, int j) {
        return vertexOf[std::size_t(j) * std::size_t(grid.nx) + std::size_t(i)];
    };
    // A cell whose corners lie on both sides of the antimeridian would stretch across the map.
    const auto near = [&](std::uint32_t a, std::uint32_t b) { return std::abs(lonOf[a] - lonOf[b]) < 90; };
    for (int j = 0; j + 1 < grid.ny; ++j) {
        for (int i = 0; i + 1 < grid.nx; ++i) {
            // Corners: a (i, j), b (i+1, j), c (i, j+1), e (i+1, j+1); both triangles use the
            // diagonal a–e, so a cell missing only b or only c still gets one triangle.
            const std::uint32_t a = at(i, j), b = at(i + 1, j), c = at(i, j + 1), e = at(i + 1, j + 1);
            if (a == NO_VERTEX || e == NO_VERTEX) continue;
            // Near the antimeridian, 179.5 and −179.5 differ by 359, so a triangle joining them is
            // dropped.
            if (b != NO_VERTEX && near(a, b) && near(a, e)) mesh.index.insert(mesh.index.end(), {a, b, e});
            if (c != NO_VERTEX && near(a, e) && near(a, c)) mesh.index.insert(mesh.index.end(), {a, e, c});
        }
    }
    return mesh;
}

SlabLayer makeSlabLayer()
{
    SlabLayer layer;
    layer.group = gfx::makeGroup("slabs");
    // Hidden until showSlabs turns it on.
    layer.group->visible = false;
    auto material = gfx::makeMaterial(gfx::Material::Basic);
    material->name = "slab";
    material->vertexColors = true;
    material->transparent = true;
    material->opacity = float(SLAB_DEFAULT_OPACITY);
    // Double-sided and without depth writes, so a translucent sheet shows from both sides and does
    // not hide what is drawn after it through the depth buffer.
    material->side = gfx::Material::Double;
    material->depthWrite = false;
    layer.material = std::move(material);
    return layer;
}

base::Result<void> loadSlabLayer(SlabLayer& layer, const SlabFileReader& readFile,
                                 const geo::DepthScale& scale, geo::MorphRegistry& registry,
                                 double easedMorph, const DepthColorFn& color)
{
    // Kept bytes mean the layer is already loaded.
    if (layer.bytes) return {};
    std::optional<QByteArray> bytes = readFile ? readFile(SLAB_PATH) : std::nullopt;
    if (!bytes) return base::fail(QStringLiteral("file not found"));
    if (auto built = buildSlabMeshes(layer, *bytes, scale, registry, easedMorph, color); !built) return built;
    // Kept only after a successful build, so a missing or malformed file leaves bytes empty and
    // the next call reads again.
    layer.bytes = std::move(bytes);
    return {};
}

void rebuildSlabMeshes(SlabLayer& layer, const geo::DepthScale& scale, geo::MorphRegistry& registry,
                       double easedMorph, const DepthColorFn& color)
{
    if (!layer.bytes || !layer.group) return;
    // On failure the old meshes are already gone, so nothing shows until a rebuild succeeds.
    const base::Result<void> built = buildSlabMeshes(layer, *layer.bytes, scale, registry, easedMorph, color);
    if (!built) qWarning().noquote() << QStringLiteral("Slab2 rebuild failed: %1").arg(built.error());
    // The new entries are dormant exactly when the group is hidden, matching what showSlabs would
    // set.
    for (const auto& entry : layer.entries)
        entry->dormant = !layer.group->visible;
}

void showSlabs(SlabLayer& layer, bool on, double easedMorph)
{
    if (!layer.group) return;
    layer.group->visible = on;
    for (const auto& entry : layer.entries) {
        entry->dormant = !on;
        // Dormant entries missed morph updates, so showing brings each to the current value.
        if (on) geo::applyMorphTo(*entry, easedMorph);
    }
}

void setSlabOpacity(SlabLayer& layer, double opacity)
{
    // Does nothing when the layer has no material, as before makeSlabLayer.
    if (layer.material) layer.material->opacity = float(opacity);
}

} // namespace layers
