/*
 * Builds and places the volcano markers. setActiveVolcanoes turns live events into a cone and a
 * glow sphere each, with the cone geometry and material shared. buildDormantVolcanoes writes the
 * remaining catalogue volcanoes into the instance attributes of one mesh. updateVolcanoScale moves
 * both for marker scale and the sphere-to-flat morph. Each record keeps its unit radial direction
 * and its flat-map base point, so every pass blends two ready positions instead of recomputing
 * coordinates. activePositions and dormantPositions run parallel to the records and dormant
 * instance slots. Dormant rows are filtered by the active numbers present when
 * buildDormantVolcanoes runs, so it belongs after setActiveVolcanoes.
 */
#include "layers/Volcanoes.h"

#include "geo/DepthScale.h"
#include "geo/DrawOrder.h"
#include "geo/FlatMorph.h"

#include <cmath>

namespace layers {

namespace {

constexpr float ACTIVE_CONE_RADIUS = 0.060f;
constexpr float ACTIVE_CONE_HEIGHT = 0.140f;
constexpr float DORMANT_CONE_RADIUS = 0.034f;
constexpr float DORMANT_CONE_HEIGHT = 0.080f;
constexpr float GLOW_RADIUS = 0.110f;
// Five sides give 7 vertices (apex, base centre, five rim points) and 10 triangles per cone.
constexpr int CONE_SIDES = 5;
constexpr unsigned ACTIVE_COLOR = 0xff4400;
constexpr unsigned GLOW_COLOR = 0xff8800;
constexpr unsigned DORMANT_COLOR = 0xb08464;
constexpr float GLOW_OPACITY = 0.25f;
constexpr float DORMANT_OPACITY = 0.7f;
const QVector3D UP{0, 1, 0};
const QVector3D FLAT_NORMAL{0, 0, 1};

// A cone centred on the origin with its apex up (+Y): `sides` flat faces and the base.
gfx::GeometryPtr makeConeGeometry(float radius, float height, int sides)
{
    std::vector<float> positions;
    std::vector<std::uint32_t> index;
    const float half = height / 2;
    positions.insert(positions.end(), {0, half, 0});  // apex
    positions.insert(positions.end(), {0, -half, 0}); // base centre
    // Rim point k sits at angle 2πk/sides around Y, 72° apart for five sides, starting on +Z (k=0
    // gives x=0, z=radius).
    for (int k = 0; k < sides; ++k) {
        const double a = 2 * M_PI * k / sides;
        positions.insert(positions.end(), {float(radius * std::sin(a)), -half, float(radius * std::cos(a))});
    }
    for (int k = 0; k < sides; ++k) {
        // The modulo closes the ring: with five sides, k=4 pairs vertex 6 with vertex 2.
        const auto here = std::uint32_t(2 + k), next = std::uint32_t(2 + (k + 1) % sides);
        // Each step adds a side triangle to the apex and a base triangle to the base centre, the
        // base's vertices listed in reverse order so it faces the other way.
        index.insert(index.end(), {0, here, next, 1, next, here});
    }
    auto geometry = std::make_shared<gfx::Geometry>();
    geometry->setAttribute("position", std::move(positions), 3);
    geometry->setIndex(std::move(index));
    return geometry;
}

// Dormant cones: one instance each, placed by hand (position, axis and uniform scale).
const char* const DORMANT_VERTEX = R"(
in vec3 instPos;
in vec3 instAxis;
in float instScale;

void main()
{
    vec3 up = normalize(instAxis);
    vec3 side = abs(up.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    vec3 t = normalize(cross(up, side));
    vec3 b = cross(t, up);
    vec3 local = (t * position.x + up * position.y + b * position.z) * instScale;
    gl_Position = projectionMatrix * modelViewMatrix * vec4(instPos + local, 1.0);
}
)";

// Every dormant instance takes one colour and opacity from the uniforms. The vertex shader above
// builds each instance's frame from instAxis, switching its helper vector to +X when the axis is
// within about 8° of Y so the cross product cannot collapse.
const char* const DORMANT_FRAGMENT = R"(
uniform vec3 color;
uniform float opacity;
out vec4 fragColor;

void main()
{
    fragColor = vec4(color, opacity);
}
)";

// Unit direction from the globe centre; liftedPosition scales it by EARTH_RADIUS plus a lift.
QVector3D radialOf(double lat, double lon)
{
    return geo::pointOnSphere(lat, lon, 1.0).normalized();
}

QVector3D flatBaseOf(double lat, double lon)
{
    return geo::flatPoint(geo::DepthScale{}, lat, lon, 0, 1);
}

// Straight-line mix: m=0 gives a, m=1 gives b, m=0.5 the midpoint.
QVector3D blend(const QVector3D& a, const QVector3D& b, double m)
{
    return a + (b - a) * float(m);
}

// The sphere position rises along the radial direction, the flat one along +Z off the map, and
// morph m blends the two; both ends keep the same lift above their surface.
QVector3D liftedPosition(const VolcanoRecord& v, double lift, double m)
{
    return blend(v.radialDir * float(geo::EARTH_RADIUS + lift), v.flatBase + FLAT_NORMAL * float(lift), m);
}

// Takes the cone and glow nodes out of the group and empties the active records and their pick
// points; activeVolcanoNumbers is left to the caller.
void removeActiveMarkers(VolcanoLayer& layer)
{
    for (const VolcanoRecord& v : layer.volcanoRecords) {
        layer.group->remove(v.cone);
        layer.group->remove(v.glow);
    }
    layer.volcanoRecords.clear();
    layer.activePositions.clear();
}

} // namespace

// One cone geometry and one cone material serve every active cone; the glow geometry is shared
// too, while each glow gets its own material in setActiveVolcanoes.
VolcanoLayer makeVolcanoLayer(bool showVolcanoes)
{
    VolcanoLayer layer;
    layer.group = gfx::makeGroup("volcanoes");
    layer.group->renderOrder = geo::BAND_VOLCANOES.groupOrder;
    layer.group->visible = showVolcanoes;
    layer.coneGeometry = makeConeGeometry(ACTIVE_CONE_RADIUS, ACTIVE_CONE_HEIGHT, CONE_SIDES);
    layer.glowGeometry = gfx::makeSphereGeometry(GLOW_RADIUS, 8, 8);
    auto cone = gfx::makeMaterial(gfx::Material::Basic, gfx::rgb(ACTIVE_COLOR));
    cone->name = "volcanoCone";
    cone->depthTest = false;
    cone->depthWrite = true;
    layer.coneMaterial = std::move(cone);

    // The catalogue cones' mesh exists from the start, without instances, so its shader is ready
    // long before the live answer fills it.
    auto geometry = makeConeGeometry(DORMANT_CONE_RADIUS, DORMANT_CONE_HEIGHT, CONE_SIDES);
    // Empty instance attributes, so the mesh draws no cone until buildDormantVolcanoes fills them.
    geometry->setInstanceAttribute("instPos", {}, 3);
    geometry->setInstanceAttribute("instAxis", {}, 3);
    geometry->setInstanceAttribute("instScale", {}, 1);
    auto material = gfx::makeShaderMaterial(
        DORMANT_VERTEX, DORMANT_FRAGMENT, {{"color", gfx::rgb(DORMANT_COLOR)}, {"opacity", DORMANT_OPACITY}});
    material->name = "dormantVolcanoes";
    material->transparent = true;
    material->depthTest = false;
    material->depthWrite = true;
    material->side = gfx::Material::Double;
    layer.dormantMesh = gfx::makeInstancedMesh(std::move(geometry), std::move(material));
    layer.dormantMesh->name = "dormantVolcanoes";
    layer.dormantMesh->renderOrder = geo::BAND_DORMANT_VOLCANOES.renderOrder;
    // The cone's vertices sit around the origin and the shader moves each instance out by instPos,
    // so bounds taken from the geometry would not cover the drawn cones.
    layer.dormantMesh->frustumCulled = false;
    layer.group->add(layer.dormantMesh);
    return layer;
}

void setActiveVolcanoes(VolcanoLayer& layer, std::span<const VolcanoEvent> events)
{
    // Earlier markers go first; activeVolcanoNumbers is rebuilt from the new events alone.
    removeActiveMarkers(layer);
    layer.activeVolcanoNumbers.clear();
    for (const VolcanoEvent& event : events) {
        VolcanoRecord v;
        v.active = true;
        v.name = event.title;
        v.lat = event.lat;
        v.lon = event.lon;
        v.dateMs = event.dateMs;
        v.link = event.link;
        v.gvpNumber = event.gvpNumber;
        v.radialDir = radialOf(event.lat, event.lon);
        v.flatBase = flatBaseOf(event.lat, event.lon);
        v.cone = gfx::makeMesh(layer.coneGeometry, layer.coneMaterial);
        v.cone->name = "volcanoCone";
        v.cone->renderOrder = geo::BAND_VOLCANOES.renderOrder;
        v.cone->frustumCulled = false;
        // Each glow gets a material object of its own, whereas all cones share layer.coneMaterial.
        auto glowMaterial = gfx::makeMaterial(gfx::Material::Basic, gfx::rgb(GLOW_COLOR));
        glowMaterial->name = "volcanoGlow";
        glowMaterial->transparent = true;
        glowMaterial->opacity = GLOW_OPACITY;
        glowMaterial->depthTest = false;
        glowMaterial->depthWrite = true;
        v.glow = gfx::makeMesh(layer.glowGeometry, std::move(glowMaterial));
        v.glow->name = "volcanoGlow";
        v.glow->renderOrder = geo::BAND_VOLCANOES.renderOrder;
        v.glow->frustumCulled = false;
        // Placed at once; the next scale pass puts them where the marker size and morph want them.
        v.pos = liftedPosition(v, ACTIVE_CONE_LIFT, 0);
        v.cone->position = v.pos;
        v.glow->position = liftedPosition(v, ACTIVE_GLOW_LIFT, 0);
        layer.group->add(v.cone);
        layer.group->add(v.glow);
        // A set, so two events with the same volcano number leave one entry; an event without a
        // number is drawn but hides no dormant cone.
        if (v.gvpNumber) layer.activeVolcanoNumbers.insert(*v.gvpNumber);
        // activePositions[i] pairs with volcanoRecords[i]; updateVolcanoScale writes it by that
        // index.
        layer.activePositions.push_back(v.pos);
        layer.volcanoRecords.push_back(std::move(v));
    }
    // Makes the next scale pass place the new markers even when s and m are unchanged.
    invalidateVolcanoScale(layer);
}

void buildDormantVolcanoes(VolcanoLayer& layer, const VolcanoCatalogue& catalogue)
{
    // Pointers into catalogue.volcanoes, used only within this call.
    std::vector<const CatalogueVolcano*> rows;
    for (const CatalogueVolcano& row : catalogue.volcanoes)
        if (!layer.activeVolcanoNumbers.contains(row.number)) rows.push_back(&row);
    // With no row left (an empty catalogue, or every row active), the earlier dormant records and
    // instances stay as they were.
    if (rows.empty()) return;

    layer.dormantRecords.clear();
    layer.dormantPositions.clear();

    const std::size_t n = rows.size();
    // Three floats per instance for position and axis, one for scale; scales start at 1 until a
    // scale pass sets marker and headset size.
    std::vector<float> positions(n * 3), axes(n * 3), scales(n, 1.0f);
    for (std::size_t i = 0; i < n; ++i) {
        const CatalogueVolcano& row = *rows[i];
        VolcanoRecord v;
        // index is both the instance slot and the slot in dormantPositions that updateVolcanoScale
        // writes.
        v.index = int(i);
        v.name = row.name;
        v.country = row.country;
        v.type = row.type;
        v.lastEruption = row.lastEruption;
        v.lat = row.lat;
        v.lon = row.lon;
        v.gvpNumber = row.number;
        v.radialDir = radialOf(row.lat, row.lon);
        v.flatBase = flatBaseOf(row.lat, row.lon);
        // Placed for the sphere (m=0) with unscaled lift; the pass after invalidateVolcanoScale
        // moves them.
        v.pos = liftedPosition(v, DORMANT_CONE_LIFT, 0);
        for (int c = 0; c < 3; ++c) {
            positions[i * 3 + std::size_t(c)] = v.pos[c];
            axes[i * 3 + std::size_t(c)] = v.radialDir[c];
        }
        layer.dormantPositions.push_back(v.pos);
        layer.dormantRecords.push_back(std::move(v));
    }
    gfx::Geometry& geometry = *layer.dormantMesh->geometry;
    // The three arrays are handed over whole, each n times its item size long.
    geometry.setInstanceAttribute("instPos", std::move(positions), 3);
    geometry.setInstanceAttribute("instAxis", std::move(axes), 3);
    geometry.setInstanceAttribute("instScale", std::move(scales), 1);
    invalidateVolcanoScale(layer);
}

void invalidateVolcanoScale(VolcanoLayer& layer)
{
    // Any s and m other than -1 now differ from the cache, so the next call redoes the placement.
    layer.lastScale = -1;
    layer.lastMorph = -1;
}

bool updateVolcanoScale(VolcanoLayer& layer, double s, double m, bool inXr)
{
    // Hidden calls leave the cache untouched, so the first visible call with new values still
    // places everything.
    if (!layer.group || !layer.group->visible) return false;
    if (layer.volcanoRecords.empty() && layer.dormantRecords.empty()) return false;
    // The headset flag counts too, because it changes the dormant scale.
    if (s == layer.lastScale && m == layer.lastMorph && inXr == layer.lastInXr) return false;
    layer.lastScale = s;
    layer.lastMorph = m;
    layer.lastInXr = inXr;

    const float scale = float(s);
    for (std::size_t i = 0; i < layer.volcanoRecords.size(); ++i) {
        VolcanoRecord& v = layer.volcanoRecords[i];
        // The outward normal morphs as well, from radialDir on the sphere to +Z on the flat map;
        // it is normalized because a mix of two unit vectors is shorter than one.
        const QVector3D n = blend(v.radialDir, FLAT_NORMAL, m).normalized();
        v.cone->scale = QVector3D(scale, scale, scale);
        v.glow->scale = QVector3D(scale, scale, scale);
        // Turns the cone's +Y apex onto that normal; the glow is a sphere and needs no turn.
        v.cone->quaternion = QQuaternion::rotationTo(UP, n);
        // Lifts grow with the marker scale: at s=2 the cone centre sits 0.22 up with its
        // half-height of 0.14, so its base stays 0.08 above the surface, and the glow sits 0.08
        // up.
        v.cone->position = liftedPosition(v, ACTIVE_CONE_LIFT * s, m);
        v.glow->position = liftedPosition(v, ACTIVE_GLOW_LIFT * s, m);
        v.pos = v.cone->position;
        layer.activePositions[i] = v.pos;
    }
    if (layer.dormantMesh && !layer.dormantRecords.empty()) {
        gfx::Geometry& geometry = *layer.dormantMesh->geometry;
        gfx::Attribute* positions = geometry.attribute("instPos");
        gfx::Attribute* axes = geometry.attribute("instAxis");
        gfx::Attribute* scales = geometry.attribute("instScale");
        // In a headset dormant cones grow by XR_DORMANT_SCALE: s=1 gives 1.75 there, 1 outside.
        const float dormantScale = scale * (inXr ? float(XR_DORMANT_SCALE) : 1.0f);
        for (VolcanoRecord& v : layer.dormantRecords) {
            // Writes straight into the attribute arrays by instance slot, which
            // buildDormantVolcanoes set to the record's place in dormantRecords.
            const auto i = std::size_t(v.index);
            const QVector3D n = blend(v.radialDir, FLAT_NORMAL, m).normalized();
            v.pos = liftedPosition(v, DORMANT_CONE_LIFT * s, m);
            layer.dormantPositions[i] = v.pos;
            for (int c = 0; c < 3; ++c) {
                positions->data[i * 3 + std::size_t(c)] = v.pos[c];
                // The blended normal becomes the instance axis, from which the shader builds the
                // cone's frame.
                axes->data[i * 3 + std::size_t(c)] = n[c];
            }
            scales->data[i] = dormantScale;
        }
        // Flags the three attributes as changed, since their data was edited in place.
        geometry.markDirty("instPos");
        geometry.markDirty("instAxis");
        geometry.markDirty("instScale");
    }
    return true;
}

} // namespace layers
