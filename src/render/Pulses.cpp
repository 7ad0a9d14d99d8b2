/*
 * Draws each pulse as two instanced meshes under the pulse group: a flat ring spreading across the
 * surface from the epicentre, and a translucent shell growing from the hypocentre. Pulses are
 * shared pointers in pulseRings; addPulseRing and showSelectionPulse append to it, and the remove
 * and clear calls take entries out. Each frame, updatePulseRings finds every pulse's stage from
 * its phase with pulseStageAt and packs the visible ones into the instance buffers. It blends
 * every position between globe and flat map by the eased morph. ensurePulseCapacity grows both
 * meshes together, keeping their materials.
 */
#include "render/Pulses.h"

#include "geo/DrawOrder.h"
#include "geo/FlatMorph.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

// One triangle per segment in the fan that makeRingGeometry builds.
constexpr int RING_SEGMENTS = 96;
const QVector3D PULSE_RING_COLOR(1.0f, 30 / 255.0f, 90 / 255.0f);   // #ff1e5a
const QVector3D PULSE_SHELL_COLOR(79 / 255.0f, 209 / 255.0f, 1.0f); // #4fd1ff

// The unit disc is scaled by instCenter.w, the pulse's largest ring radius, so the disc keeps one
// size and only the front in instRing moves across it. rotate() turns the disc's +Z normal by the
// instance quaternion.
const char* const RING_VERTEX = R"(
in vec4 instCenter; // centre, uniform scale
in vec4 instQuat;
in vec3 instRing;   // opacity, front 0..1, front half-width
out vec2 vDisc;
out vec3 vRing;

vec3 rotate(vec4 q, vec3 v)
{
    return v + 2.0 * cross(q.xyz, cross(q.xyz, v) + q.w * v);
}

void main()
{
    vDisc = uv * 2.0 - 1.0;
    vRing = instRing;
    vec3 local = instCenter.xyz + rotate(instQuat, position * instCenter.w);
    gl_Position = projectionMatrix * modelViewMatrix * vec4(local, 1.0);
}
)";

// The wave moves through a disc of constant size: nothing beyond the front, a bright band rising
// over the edge width and stopping dead at the front, and a fading wake behind it.
const char* const RING_FRAGMENT = R"(
in vec2 vDisc;
in vec3 vRing;
uniform vec3 color;
uniform float trail;
uniform float falloff;
uniform float glow;
out vec4 fragColor;

void main()
{
    float u = length(vDisc);
    float front = vRing.y;
    if (u > front) discard;
    float band = smoothstep(front - vRing.z, front, u);
    float wake = pow(clamp(u / max(front, 0.0001), 0.0, 1.0), falloff) * trail;
    float intensity = max(band, wake) * vRing.x;
    fragColor = vec4(color * intensity * glow, intensity);
}
)";

// Each shell is the unit sphere scaled by instShellA.w and placed at the hypocentre. On the globe
// vDepth is how far a vertex lies below earthRadius; on the flat map it is −z.
const char* const SHELL_VERTEX = R"(
in vec4 instShellA; // centre, radius
in vec2 instShellB; // opacity, depth-fade mix
uniform float flatMorph;
uniform float earthRadius;
out vec3 vNormal;
out vec3 vViewDir;
out float vDepth;
out vec2 vShell;

void main()
{
    vec3 local = instShellA.xyz + position * instShellA.w;
    vec4 world = modelMatrix * vec4(local, 1.0);
    vNormal = normalize(mat3(modelMatrix) * normal);
    vViewDir = normalize(cameraPosition - world.xyz);
    // Measured in the pulse group's own frame, so the gradient stays fixed while the globe turns.
    vDepth = mix(earthRadius - length(local), -local.z, flatMorph);
    vShell = instShellB;
    gl_Position = projectionMatrix * viewMatrix * world;
}
)";

// A soap bubble: nearly clear face-on, bright at the silhouette, fading with depth.
const char* const SHELL_FRAGMENT = R"(
in vec3 vNormal;
in vec3 vViewDir;
in float vDepth;
in vec2 vShell;
uniform vec3 color;
uniform float rimPower;
uniform float bodyFloor;
uniform float deepFade;
uniform float fadeScale;
uniform float fadeCurve;
out vec4 fragColor;

void main()
{
    float facing = abs(dot(normalize(vNormal), normalize(vViewDir)));
    float shade = bodyFloor + (1.0 - bodyFloor) * pow(1.0 - facing, rimPower);
    float t = pow(clamp(vDepth / max(fadeScale, 1e-6), 0.0, 1.0), fadeCurve);
    float attenuation = mix(1.0, mix(1.0, deepFade, t), vShell.y);
    fragColor = vec4(color, vShell.x * shade * attenuation);
}
)";

// A triangle fan: vertex 0 is the centre, and perimeter point s is vertex s + 1. The loop runs to
// s = RING_SEGMENTS inclusive, so the first and last rim points coincide and the fan closes. The
// uv maps the disc from −1..1 to 0..1, and the vertex shader maps it back, so length(vDisc) is 1
// at the rim.
gfx::GeometryPtr makeRingGeometry(int capacity)
{
    std::vector<float> position{0, 0, 0};
    std::vector<float> uv{0.5f, 0.5f};
    std::vector<std::uint32_t> index;
    for (int s = 0; s <= RING_SEGMENTS; ++s) {
        const double angle = 2 * M_PI * s / RING_SEGMENTS;
        const float x = float(std::cos(angle)), y = float(std::sin(angle));
        position.insert(position.end(), {x, y, 0});
        uv.insert(uv.end(), {(x + 1) / 2, (y + 1) / 2});
    }
    // Triangle {0, s, s + 1} joins rim points s − 1 and s. That gives 96 triangles, and the
    // highest index is 97, the last rim vertex.
    for (std::uint32_t s = 1; s <= RING_SEGMENTS; ++s)
        index.insert(index.end(), {0, s, s + 1});
    auto geometry = std::make_shared<gfx::Geometry>();
    geometry->setAttribute("position", std::move(position), 3);
    geometry->setAttribute("uv", std::move(uv), 2);
    geometry->setIndex(std::move(index));
    // The instance buffers are zero-filled to hold capacity entries, and nothing is drawn until
    // setCounts raises instanceCount.
    geometry->setInstanceAttribute("instCenter", std::vector<float>(std::size_t(capacity) * 4), 4);
    geometry->setInstanceAttribute("instQuat", std::vector<float>(std::size_t(capacity) * 4), 4);
    geometry->setInstanceAttribute("instRing", std::vector<float>(std::size_t(capacity) * 3), 3);
    geometry->instanceCount = 0;
    return geometry;
}

gfx::GeometryPtr makeShellGeometry(int capacity)
{
    gfx::GeometryPtr geometry = gfx::makeSphereGeometry(1.0f, 32, 20);
    geometry->setInstanceAttribute("instShellA", std::vector<float>(std::size_t(capacity) * 4), 4);
    geometry->setInstanceAttribute("instShellB", std::vector<float>(std::size_t(capacity) * 2), 2);
    geometry->instanceCount = 0;
    return geometry;
}

// Nothing is rebuilt while the meshes exist and hold n instances. Otherwise the capacity doubles
// from max(current, PULSE_INITIAL_CAPACITY) until it reaches n. For example, from 128 with n = 300
// it goes to 256 and then 512.
void ensurePulseCapacity(PulseState& pulses, gfx::Node& pulseGroup, int n, double fadeScale)
{
    if (pulses.ringMesh && pulses.capacity >= n) return;
    int capacity = std::max(pulses.capacity, PULSE_INITIAL_CAPACITY);
    while (capacity < n)
        capacity *= 2;
    // The existing materials move to the new meshes, so uniforms already set on them, such as
    // flatMorph and fadeScale, carry over.
    gfx::MaterialPtr ringMaterial = pulses.ringMesh ? pulses.ringMesh->material : makeRingMaterial();
    gfx::MaterialPtr shellMaterial =
        pulses.shellMesh ? pulses.shellMesh->material : makeShellMaterial(fadeScale);
    // The old meshes leave the group before the new ones are added, so the group never holds two
    // copies of either mesh.
    if (pulses.ringMesh) pulseGroup.remove(pulses.ringMesh);
    if (pulses.shellMesh) pulseGroup.remove(pulses.shellMesh);
    pulses.ringMesh = gfx::makeInstancedMesh(makeRingGeometry(capacity), ringMaterial);
    pulses.ringMesh->name = "pulseRings";
    pulses.ringMesh->renderOrder = geo::BAND_PULSE_RINGS.renderOrder;
    pulses.ringMesh->frustumCulled = false;
    pulses.shellMesh = gfx::makeInstancedMesh(makeShellGeometry(capacity), shellMaterial);
    pulses.shellMesh->name = "pulseShells";
    pulses.shellMesh->renderOrder = geo::BAND_PULSE_SHELLS.renderOrder;
    pulses.shellMesh->frustumCulled = false;
    pulses.capacity = capacity;
    pulseGroup.add(pulses.shellMesh);
    pulseGroup.add(pulses.ringMesh);
}

void setCounts(PulseState& pulses, int rings, int shells)
{
    if (pulses.ringMesh) pulses.ringMesh->geometry->instanceCount = rings;
    if (pulses.shellMesh) pulses.shellMesh->geometry->instanceCount = shells;
}

// Builds a pulse's fixed geometry in both layouts. Depth is clamped to 0 or more, and a non-finite
// depth counts as 0.
PulseRingPtr makePulse(const geo::DepthScale& scale, double lat, double lon, double mag, double depthKm,
                       double phaseOffset)
{
    auto ring = std::make_shared<PulseRing>();
    const double d = std::isfinite(depthKm) ? std::max(0.0, depthKm) : 0.0;
    ring->maxRingRadius = feltRadiusKm(mag) / geo::KM_PER_SCENE_UNIT;
    // edgeWidth is a fraction of the disc radius. It is the larger of PULSE_EDGE_NORM and the
    // share that PULSE_EDGE_MIN_WORLD takes of the ring, capped at 0.9, so small rings still show
    // a band at least that wide in world units.
    ring->edgeWidth =
        std::min(0.9, std::max(PULSE_EDGE_NORM, PULSE_EDGE_MIN_WORLD / std::max(ring->maxRingRadius, 1e-6)));
    ring->surfaceSphere = geo::surfacePoint(lat, lon, 1.004);
    ring->surfaceFlat = geo::flatPoint(scale, lat, lon, 0, 1.004);
    ring->hypoSphere = geo::latLonDepthToVector3(scale, lat, lon, d);
    ring->hypoFlat = geo::flatPoint(scale, lat, lon, d, 1);
    // Turns the disc's +Z normal onto the outward surface direction, so on the globe the ring lies
    // tangent at the epicentre. The identity flatQuat leaves it in the map's XY plane.
    ring->sphereQuat = QQuaternion::rotationTo(QVector3D(0, 0, 1), ring->surfaceSphere.normalized());
    ring->flatQuat = QQuaternion();
    ring->depth = sceneDepthBelowSurface(scale, d);
    ring->depthKm = d;
    ring->travelShare = pulseTravelShare(d);
    ring->phaseOffset = phaseOffset;
    return ring;
}

} // namespace

gfx::MaterialPtr makeRingMaterial()
{
    auto material = gfx::makeShaderMaterial(RING_VERTEX, RING_FRAGMENT,
                                            {{"color", PULSE_RING_COLOR},
                                             {"trail", float(PULSE_TRAIL_STRENGTH)},
                                             {"falloff", float(PULSE_TRAIL_FALLOFF)},
                                             {"glow", float(PULSE_RING_GLOW)}});
    material->name = "pulseRings";
    material->transparent = true;
    // Additive blending without depth writes lets overlapping rings brighten one another instead
    // of hiding each other.
    material->blending = gfx::Material::Additive;
    material->depthWrite = false;
    material->side = gfx::Material::Double;
    material->fog = false;
    return material;
}

gfx::MaterialPtr makeShellMaterial(double fadeScale)
{
    auto material = gfx::makeShaderMaterial(SHELL_VERTEX, SHELL_FRAGMENT,
                                            {{"color", PULSE_SHELL_COLOR},
                                             {"rimPower", float(PULSE_SHELL_RIM_POWER)},
                                             {"bodyFloor", float(PULSE_SHELL_BODY)},
                                             {"flatMorph", 0.0f},
                                             {"deepFade", float(PULSE_SHELL_DEEP_FADE)},
                                             {"fadeScale", float(fadeScale)},
                                             {"fadeCurve", float(PULSE_DEPTH_FADE_CURVE)},
                                             {"earthRadius", float(geo::EARTH_RADIUS)}});
    material->name = "pulseShells";
    material->transparent = true;
    material->depthWrite = false;
    material->side = gfx::Material::Double;
    material->fog = false;
    return material;
}

void initPulses(PulseState& pulses, gfx::Node& pulseGroup, bool reducedMotion)
{
    setPulsesEnabled(pulses, pulseGroup, !reducedMotion);
}

// pulsesOn records the switch separately, because updatePulseRings hides the group in a paused
// headset session and uses this flag to show it again later.
void setPulsesEnabled(PulseState& pulses, gfx::Node& pulseGroup, bool on)
{
    pulses.pulsesOn = on;
    pulseGroup.visible = on;
}

// The depth is linear in the share of MAX_DEPTH_KM, capped at 1, times the span from the surface
// down to scale.minQuakeRadius, plus PULSE_SURFACE_LIFT. A quake at half of MAX_DEPTH_KM sits half
// that span down.
double sceneDepthBelowSurface(const geo::DepthScale& scale, double depthKm)
{
    const double d = std::isfinite(depthKm) ? std::max(0.0, depthKm) : 0.0;
    return (geo::EARTH_RADIUS - scale.minQuakeRadius) * std::min(d / geo::MAX_DEPTH_KM, 1.0) +
           PULSE_SURFACE_LIFT;
}

PulseRingPtr addPulseRing(PulseState& pulses, const geo::DepthScale& scale, double lat, double lon,
                          double mag, double depthKm, qint64 timeMs)
{
    PulseRingPtr ring = makePulse(scale, lat, lon, mag, depthKm, pulsePhaseOffset(timeMs));
    pulses.pulseRings.push_back(ring);
    return ring;
}

PulseRingPtr showSelectionPulse(PulseState& pulses, const geo::DepthScale& scale, double lat, double lon,
                                double mag, double depthKm, double clockMs)
{
    clearSelectionPulse(pulses);
    const double cycles = clockMs / PULSE_PERIOD_MS;
    // This offset makes pulsePhase(clockMs, offset) exactly 0, so the selection pulse starts its
    // cycle when it is shown. For example, cycles = 1.5 gives offset 0.5 and phase frac(2.0) = 0.
    // A whole cycle count gives offset 1 and still phase 0.
    const double offset = 1.0 - (cycles - std::floor(cycles));
    pulses.selectionPulse = makePulse(scale, lat, lon, std::isfinite(mag) ? mag : 0.0, depthKm, offset);
    pulses.pulseRings.push_back(pulses.selectionPulse);
    return pulses.selectionPulse;
}

void clearSelectionPulse(PulseState& pulses)
{
    if (!pulses.selectionPulse) return;
    removePulseRing(pulses, pulses.selectionPulse);
    pulses.selectionPulse.reset();
}

// std::erase removes every entry equal to this pointer. If it was the selection pulse, that
// reference is dropped too.
void removePulseRing(PulseState& pulses, const PulseRingPtr& ring)
{
    std::erase(pulses.pulseRings, ring);
    if (pulses.selectionPulse == ring) pulses.selectionPulse.reset();
}

void clearPulseRings(PulseState& pulses)
{
    pulses.pulseRings.clear();
    pulses.selectionPulse.reset();
    // The counts are zeroed at once, so the stale instances stop drawing before the next update.
    setCounts(pulses, 0, 0);
}

// The underground stage runs for phase < travelShare, and travelShare is at least 0.15 so the
// division is safe. In it the shell grows linearly from the hypocentre to the surface depth, its
// opacity moves from birth to arrival, and the depth fade mixes in.
PulseStage pulseStageAt(const PulseRing& ring, double phase, bool trueScale)
{
    PulseStage s;
    if (phase < ring.travelShare) {
        const double q = phase / ring.travelShare;
        s.shellRadius = q * ring.depth;
        s.shellOpacity =
            PULSE_SHELL_BIRTH_OPACITY + q * (PULSE_SHELL_ARRIVAL_OPACITY - PULSE_SHELL_BIRTH_OPACITY);
        s.depthFadeMix = q;
        return s;
    }
    const double q = (phase - ring.travelShare) / (1 - ring.travelShare);
    // The ring spreads with an ease-out: q = 0.5 gives 1 − 0.25 = 0.75 of the largest radius.
    s.ringRadius = ring.maxRingRadius * (1 - (1 - q) * (1 - q));
    // The shell stays centred on the hypocentre with radius √(ring² + depth²), so it passes
    // through the ring's front, as a right triangle with legs depth and ring radius.
    s.shellRadius = std::sqrt(s.ringRadius * s.ringRadius + ring.depth * ring.depth);
    // The ring holds full opacity until q reaches PULSE_RING_HOLD, then fades by smoothstep e²(3 −
    // 2e) to 0 at q = 1.
    const double e = 1 - std::clamp((q - PULSE_RING_HOLD) / (1 - PULSE_RING_HOLD), 0.0, 1.0);
    s.ringOpacity = PULSE_RING_OPACITY * e * e * (3 - 2 * e);
    const double exit = trueScale ? PULSE_SHELL_EXIT_REAL : PULSE_SHELL_EXIT;
    const double arrival = trueScale ? PULSE_SHELL_ARRIVAL_OPACITY_REAL : PULSE_SHELL_ARRIVAL_OPACITY;
    // The shell fades by the same smoothstep and is gone once q reaches exit. True-scale depth
    // uses its own exit point and arrival opacity.
    const double x = 1 - std::min(1.0, q / exit);
    s.shellOpacity = arrival * x * x * (3 - 2 * x);
    s.depthFadeMix = 1;
    return s;
}

void updatePulseRings(PulseState& pulses, gfx::Node& pulseGroup, const gfx::Node& quakeGroup,
                      const PulseFrame& frame)
{
    // In a paused headset session the group is hidden and the instance counts are left as they
    // were.
    if (frame.xrPaused) {
        pulseGroup.visible = false;
        return;
    }
    if (pulses.pulsesOn && !pulseGroup.visible) pulseGroup.visible = true;
    if (pulses.pulseRings.empty()) {
        setCounts(pulses, 0, 0);
        return;
    }
    // Without a depth scale in the frame, a default-constructed one supplies the fade scale and
    // the mode.
    static const geo::DepthScale defaultScale;
    const geo::DepthScale& scale = frame.depthScale ? *frame.depthScale : defaultScale;
    // Growing the buffers to the number of pulses first means every ring and shell index written
    // below fits, since each of the two counts is at most that number.
    ensurePulseCapacity(pulses, pulseGroup, int(pulses.pulseRings.size()), scale.pulseDepthFadeScale);
    // The group copies the quake group's rotation, so pulses turn with the globe.
    pulseGroup.quaternion = quakeGroup.quaternion;

    const bool trueScale = scale.mode == geo::DepthScaleMode::Real;
    const float m = float(frame.easedMorph);
    gfx::Geometry& ringGeometry = *pulses.ringMesh->geometry;
    gfx::Geometry& shellGeometry = *pulses.shellMesh->geometry;
    float* center = ringGeometry.attribute("instCenter")->data.data();
    float* quat = ringGeometry.attribute("instQuat")->data.data();
    float* ringData = ringGeometry.attribute("instRing")->data.data();
    float* shellA = shellGeometry.attribute("instShellA")->data.data();
    float* shellB = shellGeometry.attribute("instShellB")->data.data();
    int rings = 0, shells = 0;
    for (const PulseRingPtr& pulse : pulses.pulseRings) {
        const PulseRing& p = *pulse;
        const PulseStage s = pulseStageAt(p, pulsePhase(frame.clockMs, p.phaseOffset), trueScale);
        // front is the ring's radius as a share of the disc, the 0..1 value the fragment shader
        // compares with length(vDisc).
        const double front = p.maxRingRadius > 0 ? s.ringRadius / p.maxRingRadius : 0.0;
        // Instances that are nearly invisible or have not yet spread are skipped, so the buffers
        // are packed only with visible pulses and the count stays small.
        if (s.ringOpacity > 0.004 && front > 0.001) {
            const QVector3D c = p.surfaceSphere + (p.surfaceFlat - p.surfaceSphere) * m;
            // The morph ends use the stored quaternions directly; slerp is used only strictly
            // between them.
            const QQuaternion q = m <= 0   ? p.sphereQuat
                                  : m >= 1 ? p.flatQuat
                                           : QQuaternion::slerp(p.sphereQuat, p.flatQuat, m);
            float* out = center + rings * 4;
            out[0] = c.x(), out[1] = c.y(), out[2] = c.z(), out[3] = float(std::max(p.maxRingRadius, 1e-6));
            float* oq = quat + rings * 4;
            oq[0] = q.x(), oq[1] = q.y(), oq[2] = q.z(), oq[3] = q.scalar();
            float* r = ringData + rings * 3;
            r[0] = float(s.ringOpacity * frame.pulsesOpacity), r[1] = float(front), r[2] = float(p.edgeWidth);
            ++rings;
        }
        // Shells are drawn only for quakes deeper than 1 km, because shallower ones have nothing
        // worth showing underground.
        if (s.shellOpacity > 0.004 && p.depthKm > 1) {
            const QVector3D c = p.hypoSphere + (p.hypoFlat - p.hypoSphere) * m;
            float* a = shellA + shells * 4;
            a[0] = c.x(), a[1] = c.y(), a[2] = c.z(), a[3] = float(std::max(1e-4, s.shellRadius));
            float* b = shellB + shells * 2;
            b[0] = float(s.shellOpacity * frame.pulsesOpacity), b[1] = float(s.depthFadeMix);
            ++shells;
        }
    }
    // The counts tell the renderer how many packed entries to draw. Every attribute is marked
    // dirty because any slot may have been rewritten this frame.
    setCounts(pulses, rings, shells);
    for (const char* name : {"instCenter", "instQuat", "instRing"})
        ringGeometry.markDirty(name);
    for (const char* name : {"instShellA", "instShellB"})
        shellGeometry.markDirty(name);
    // These uniforms are set every frame because the morph changes continuously and the depth
    // scale's fade distance can change between frames.
    auto& uniforms = pulses.shellMesh->material->uniforms;
    uniforms["flatMorph"] = m;
    uniforms["fadeScale"] = float(scale.pulseDepthFadeScale);
}

} // namespace render
