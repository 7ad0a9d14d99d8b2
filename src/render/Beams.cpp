/*
 * Draws the depth lines of recent quakes as instanced open cylinders, each running from a surface
 * point down to its hypocentre. ensureBeamMesh keeps one instanced mesh in the quake group, big
 * enough for the beams, and replaces it with a larger one when it must grow. updateRecentBeams
 * then rewrites each instance's ends, radius and colour every frame. It blends between sphere and
 * flat positions by the eased morph and dims or brightens each beam by how it faces the camera and
 * by its pulse. The vertex stage builds each cylinder from its two ends and radius.
 */
#include "render/Beams.h"

#include "geo/DrawOrder.h"
#include "render/Facing.h"
#include "render/PulseTiming.h"

#include <cmath>

namespace render {

namespace {

// The unit cylinder is stretched from A to B and widened to r in the vertex stage.
const char* const BEAM_VERTEX = R"(
in vec4 instBeamA; // surface end, radius
in vec3 instBeamB; // hypocentre end
in vec4 instColor;
out vec4 vColor;
out float vFogDepth;

void main()
{
    vec3 a = instBeamA.xyz;
    vec3 axis = instBeamB - a;
    float len = length(axis);
    vec3 dir = axis / max(len, 1e-6);
    vec3 helper = abs(dir.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    vec3 u = normalize(cross(helper, dir));
    vec3 w = cross(dir, u);
    vec3 local = 0.5 * (a + instBeamB) + dir * (position.y * len) + (u * position.x + w * position.z) * instBeamA.w;
    vec4 mvPosition = modelViewMatrix * vec4(local, 1.0);
    vColor = instColor;
    vFogDepth = -mvPosition.z;
    gl_Position = projectionMatrix * mvPosition;
}
)";

// Fog grows as 1 - exp(-(density·depth)²), clamped to 0..1. It mixes only the colour toward the
// fog colour, so the instance alpha passes through unchanged.
const char* const BEAM_FRAGMENT = R"(
in vec4 vColor;
in float vFogDepth;
out vec4 fragColor;

void main()
{
    float fogFactor = clamp(1.0 - exp(-fogDensity * fogDensity * vFogDepth * vFogDepth), 0.0, 1.0);
    fragColor = vec4(mix(vColor.rgb, fogColor, fogFactor), vColor.a);
}
)";

// Open cylinder of radius 1 and height 1 along y, centred on the origin, 8 sides.
gfx::GeometryPtr makeBeamGeometry(int capacity)
{
    constexpr int SIDES = 8;
    std::vector<float> position;
    std::vector<std::uint32_t> index;
    // Two rings of eight vertices on the unit circle, the bottom ring (y = -0.5) at indices 0–7
    // and the top ring (y = +0.5) at 8–15.
    for (int ring = 0; ring < 2; ++ring)
        for (int s = 0; s < SIDES; ++s) {
            const double angle = 2 * M_PI * s / SIDES;
            position.insert(position.end(),
                            {float(std::cos(angle)), ring == 0 ? -0.5f : 0.5f, float(std::sin(angle))});
        }
    for (std::uint32_t s = 0; s < SIDES; ++s) {
        const std::uint32_t n = (s + 1) % SIDES;
        // Two triangles per side join vertex s and its neighbour n on both rings. (s + 1) % SIDES
        // closes the last side back to vertex 0. No caps are built.
        index.insert(index.end(), {s, n + SIDES, s + SIDES, s, n, n + SIDES});
    }
    auto geometry = std::make_shared<gfx::Geometry>();
    geometry->setAttribute("position", std::move(position), 3);
    geometry->setIndex(std::move(index));
    // Instance buffers are sized for the full capacity and start zeroed. With instanceCount 0,
    // nothing is drawn until they are filled.
    geometry->setInstanceAttribute("instBeamA", std::vector<float>(std::size_t(capacity) * 4), 4);
    geometry->setInstanceAttribute("instBeamB", std::vector<float>(std::size_t(capacity) * 3), 3);
    geometry->setInstanceAttribute("instColor", std::vector<float>(std::size_t(capacity) * 4), 4);
    geometry->instanceCount = 0;
    return geometry;
}

} // namespace

gfx::MaterialPtr makeBeamMaterial()
{
    auto material = gfx::makeShaderMaterial(BEAM_VERTEX, BEAM_FRAGMENT);
    material->name = "quakeBeams";
    material->transparent = true;
    material->depthWrite = false;
    // Double-sided because the cylinder is open, so its inner faces can turn toward the camera.
    material->side = gfx::Material::Double;
    material->fog = true;
    return material;
}

void ensureBeamMesh(BeamState& beams, gfx::Node& quakeGroup, int n)
{
    // An existing mesh with room for n beams is kept as is.
    if (beams.mesh && beams.capacity >= n) return;
    // Capacity doubles from at least BEAM_INITIAL_CAPACITY until it holds n. For example, a
    // capacity of 64 grows to 128 and then 256 for 200 beams.
    int capacity = std::max(beams.capacity, BEAM_INITIAL_CAPACITY);
    while (capacity < n)
        capacity *= 2;
    // The old mesh leaves the group before the new one is added, so the group holds at most one
    // beam mesh.
    if (beams.mesh) quakeGroup.remove(beams.mesh);
    beams.mesh = gfx::makeInstancedMesh(makeBeamGeometry(capacity), makeBeamMaterial());
    beams.mesh->name = "quakeBeams";
    beams.mesh->renderOrder = geo::BAND_BEAMS.renderOrder;
    // The mesh's own geometry is a unit cylinder at the origin, not where the instances are drawn,
    // so its bounds cannot be used for culling.
    beams.mesh->frustumCulled = false;
    beams.capacity = capacity;
    quakeGroup.add(beams.mesh);
}

void updateRecentBeams(BeamState& beams, gfx::Node& quakeGroup, const BeamFrame& frame)
{
    if (beams.recentBeams.empty()) return;
    ensureBeamMesh(beams, quakeGroup, int(beams.recentBeams.size()));
    gfx::Geometry& geometry = *beams.mesh->geometry;
    // The mesh is still ensured when lines are hidden; only its instance count drops to zero.
    if (!frame.showDepthLines) {
        geometry.instanceCount = 0;
        beams.drawn = 0;
        return;
    }
    const QMatrix4x4& world = quakeGroup.worldMatrix;
    const QVector3D flatNormal = world.mapVector(QVector3D(0, 0, 1)).normalized();
    const float m = float(frame.easedMorph);
    float* a = geometry.attribute("instBeamA")->data.data();
    float* b = geometry.attribute("instBeamB")->data.data();
    float* c = geometry.attribute("instColor")->data.data();
    int k = 0;
    for (const BeamEntry& beam : beams.recentBeams) {
        // A morph of 0 gives the sphere positions and 1 the flat ones.
        const QVector3D pa = beam.sphereA + (beam.flatA - beam.sphereA) * m;
        const QVector3D pb = beam.sphereB + (beam.flatB - beam.sphereB) * m;
        // Skipped beams take no slot, so k counts only the instances written.
        if ((pb - pa).length() < 1e-6f) continue; // an event at depth 0 has no beam
        const QVector3D wa = world.map(pa);
        const QVector3D mid = world.map((pa + pb) * 0.5f);
        // On the globe, the surface end's direction from the origin serves as its normal. It is
        // blended toward the flat map's normal by the morph and renormalised.
        QVector3D normal = wa.normalized();
        normal = (normal + (flatNormal - normal) * m).normalized();
        const double brightness =
            facingBrightness(QVector3D::dotProduct(normal, (frame.camPos - mid).normalized()), frame.backMin);
        const double spark = pulseSpark(pulsePhase(frame.clockMs, beam.pulsePhaseOffset), beam.pulseTravel);
        // The spark lifts the colour toward white by PULSE_BEAM_FLASH × spark, then facing
        // brightness scales it. Alpha moves from baseOpacity toward 1 by the same spark.
        QVector3D color =
            beam.baseColor + (QVector3D(1, 1, 1) - beam.baseColor) * float(PULSE_BEAM_FLASH * spark);
        color *= float(brightness);
        const double alpha =
            (beam.baseOpacity + (1 - beam.baseOpacity) * spark) * brightness * frame.depthLinesOpacity;
        const float r = float(beam.baseRadius * frame.visualScale);
        // Ends are written in quake-group space (pa, not wa) because the vertex stage applies the
        // model-view matrix itself. The radius goes in the fourth component of instBeamA.
        std::copy_n(std::array<float, 4>{pa.x(), pa.y(), pa.z(), r}.data(), 4, a + k * 4);
        std::copy_n(std::array<float, 3>{pb.x(), pb.y(), pb.z()}.data(), 3, b + k * 3);
        std::copy_n(std::array<float, 4>{color.x(), color.y(), color.z(), float(alpha)}.data(), 4, c + k * 4);
        ++k;
    }
    // Only the first k instances are drawn, and all three buffers are marked changed so their new
    // contents are used.
    geometry.instanceCount = k;
    beams.drawn = k;
    geometry.markDirty("instBeamA");
    geometry.markDirty("instBeamB");
    geometry.markDirty("instColor");
}

} // namespace render
