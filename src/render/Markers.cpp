#include "render/Markers.h"

#include "render/Facing.h"
#include "render/QuakeStyle.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

// Far-side dimming, shared by markers and connectors: the brightness of an event at `anchor`
// (quakeGroup space) seen from facingCamera (world space). Its normal is radial from the globe's
// centre, blended towards the flat map's face normal while the map unrolls; facing values within
// FACING_BAND of 0 dim smoothly down to backMin.
const char* const FACING_GLSL = R"(
uniform vec3 facingCamera;
uniform vec3 flatNormal;
uniform float facingMorph;
uniform float backMin;
uniform float facingBand;
uniform float layerOpacity;

float facingBrightness(vec3 anchor)
{
    vec3 w = (modelMatrix * vec4(anchor, 1.0)).xyz;
    vec3 normal = normalize(w);
    if (facingMorph > 0.0) normal = normalize(mix(normal, flatNormal, facingMorph));
    float facing = dot(normal, normalize(facingCamera - w));
    return backMin + smoothstep(-facingBand, facingBand, facing) * (1.0 - backMin);
}
)";

// The quad faces the screen: its corner offsets are added in view space. The marker sits at its
// globe point blended towards its map point by the eased morph.
const char* const MARKER_VERTEX = R"(
in vec3 instSphere;
in vec3 instFlat;
in float instRadius;
in vec4 instColor;
uniform float easedMorph;
uniform float visualScale;
uniform float minRadiusPerDepth;
out vec3 vColor;
out float vAlpha;
out vec2 vCorner;

void main()
{
    vec3 pos = mix(instSphere, instFlat, easedMorph);
    vec4 mvPosition = modelViewMatrix * vec4(pos, 1.0);
    float radius = max(instRadius * visualScale, minRadiusPerDepth * max(-mvPosition.z, 0.0));
    mvPosition.xy += position.xy * radius;
    float brightness = facingBrightness(pos);
    vColor = instColor.rgb * brightness;
    vAlpha = instColor.a * brightness * layerOpacity;
    vCorner = position.xy;
    gl_Position = projectionMatrix * mvPosition;
}
)";

// A shaded ball cut out of the quad; the rim is feathered over exactly one pixel at any size.
const char* const MARKER_FRAGMENT = R"(
in vec3 vColor;
in float vAlpha;
in vec2 vCorner;
out vec4 fragColor;

void main()
{
    float d = length(vCorner);
    if (d > 1.0) discard;
    float aa = max(fwidth(d), 0.0001);
    float alpha = vAlpha * (1.0 - smoothstep(1.0 - aa, 1.0, d));
    if (alpha <= 0.0) discard;
    float z = sqrt(max(0.0, 1.0 - d * d));
    vec3 n = vec3(vCorner, z);
    float shade = mix(0.62, 1.06, z);
    float highlight = pow(max(0.0, dot(n, normalize(vec3(-0.45, 0.5, 0.74)))), 14.0) * 0.22;
    fragColor = vec4(vColor * shade + vec3(highlight), alpha);
}
)";

// One instance a marker slot: position.x is 0 at the surface end and 1 at the hypocentre. The
// surface end lies above the event, on the sphere of surfaceRadius on the globe and on the map
// face on the map; the marker's position decides the brightness of both ends. An event without
// a connector (negative opacity) collapses to a point outside the clip volume.
const char* const CONNECTOR_VERTEX = R"(
in vec3 instSphere;
in vec3 instFlat;
in vec4 instColor;
in float instLineAlpha;
uniform float easedMorph;
uniform float surfaceRadius;
out vec3 vColor;
out float vAlpha;

void main()
{
    if (instLineAlpha < 0.0) {
        vColor = vec3(0.0);
        vAlpha = 0.0;
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        return;
    }
    vec3 hypocentre = mix(instSphere, instFlat, easedMorph);
    vec3 surface = mix(normalize(instSphere) * surfaceRadius, vec3(instFlat.xy, 0.0), easedMorph);
    float brightness = facingBrightness(hypocentre);
    vColor = instColor.rgb * brightness;
    vAlpha = instLineAlpha * brightness * layerOpacity;
    gl_Position = projectionMatrix * modelViewMatrix * vec4(mix(surface, hypocentre, position.x), 1.0);
}
)";

const char* const CONNECTOR_FRAGMENT = R"(
in vec3 vColor;
in float vAlpha;
out vec4 fragColor;

void main()
{
    fragColor = vec4(vColor, vAlpha);
}
)";

// A vertex stage that calls facingBrightness().
std::string withFacing(std::string_view vertexShader)
{
    std::string source(FACING_GLSL);
    source.append(vertexShader);
    return source;
}

// Until the first facing pass: nothing dimmed, full layer opacity.
std::map<std::string, gfx::UniformValue> facingUniforms()
{
    return {{"facingCamera", QVector3D()},
            {"flatNormal", QVector3D(0, 0, 1)},
            {"facingMorph", 0.0f},
            {"backMin", 1.0f},
            {"facingBand", float(FACING_BAND)},
            {"layerOpacity", 1.0f}};
}

} // namespace

float MarkerRecord::radius() const
{
    return magRadius(mag());
}

QVector3D MarkerRecord::labelSphere() const
{
    return quake ? geo::SphereDirection(quake->lat, quake->lon).at(geo::EARTH_RADIUS) : QVector3D();
}

QVector3D MarkerRecord::labelFlat() const
{
    // The map's x and y do not depend on the depth or its scale; the face is z = 0.
    return quake ? geo::flatPoint(geo::DepthScale(), quake->lat, quake->lon, 0, 1) : QVector3D();
}

namespace {

// The point that `attribute` (3 floats an instance) holds for record `recordIndex`'s slot.
QVector3D slotPoint(const MarkerState& markers, int recordIndex, gfx::Attribute* MarkerLayer::*attribute)
{
    const int slot = markerSlot(markers, recordIndex);
    if (slot < 0) return {};
    const MarkerRecord& r = markers.quakeRecords[std::size_t(recordIndex)];
    if (std::size_t(r.layer) >= markers.quakeLayers.size()) return {};
    const gfx::Attribute* points = markers.quakeLayers[std::size_t(r.layer)].*attribute;
    if (!points || (std::size_t(slot) + 1) * 3 > points->data.size()) return {};
    return get3(points->data.data(), std::size_t(slot));
}

} // namespace

QVector3D markerSpherePos(const MarkerState& markers, int recordIndex)
{
    return slotPoint(markers, recordIndex, &MarkerLayer::sphereAttr);
}

QVector3D markerFlatPos(const MarkerState& markers, int recordIndex)
{
    return slotPoint(markers, recordIndex, &MarkerLayer::flatAttr);
}

QVector3D markerPosAt(const MarkerState& markers, int recordIndex, float easedMorph)
{
    return morphed(markerSpherePos(markers, recordIndex), markerFlatPos(markers, recordIndex), easedMorph);
}

double markerMinRadiusPerDepth(double fovDegrees, double viewportHeightPx)
{
    if (!(viewportHeightPx > 0)) return 0;
    return MARKER_MIN_DIAMETER_PX / 2 * 2 * std::tan(fovDegrees * M_PI / 360) / viewportHeightPx;
}

gfx::MaterialPtr makeMarkerMaterial(float easedMorph)
{
    auto uniforms = facingUniforms();
    uniforms.insert({{"easedMorph", easedMorph}, {"visualScale", 1.0f}, {"minRadiusPerDepth", 0.0f}});
    auto material = gfx::makeShaderMaterial(withFacing(MARKER_VERTEX), MARKER_FRAGMENT, uniforms);
    material->name = "quakeMarkers";
    material->transparent = true;
    material->depthTest = true;
    material->depthWrite = true;
    material->side = gfx::Material::Double;
    material->fog = false;
    return material;
}

gfx::MaterialPtr makeConnectorMaterial(float easedMorph, float surfaceRadius)
{
    auto uniforms = facingUniforms();
    uniforms.insert({{"easedMorph", easedMorph}, {"surfaceRadius", surfaceRadius}});
    auto material = gfx::makeShaderMaterial(withFacing(CONNECTOR_VERTEX), CONNECTOR_FRAGMENT, uniforms);
    material->name = "quakeConnectors";
    material->transparent = true;
    material->depthTest = true;
    material->depthWrite = true;
    material->fog = false;
    return material;
}

gfx::Sphere blendedBound(const gfx::Sphere& sphere, const gfx::Sphere& flat, float easedMorph)
{
    if (sphere.isEmpty() || flat.isEmpty()) return sphere.isEmpty() ? flat : sphere;
    gfx::Sphere out;
    out.center = sphere.center + (flat.center - sphere.center) * easedMorph;
    // Every blended point lies within the blend of the two bounds.
    out.radius = sphere.radius + (flat.radius - sphere.radius) * easedMorph;
    return out;
}

void applyMarkerMorph(MarkerState& markers, double easedMorph)
{
    const float m = float(easedMorph);
    markers.easedMorph = m;
    for (MarkerLayer& layer : markers.quakeLayers) {
        layer.mesh->material->uniforms["easedMorph"] = m;
        if (!layer.lines) continue;
        layer.lines->material->uniforms["easedMorph"] = m;
        layer.lines->geometry->boundingSphere = blendedBound(layer.lineSphereBound, layer.lineFlatBound, m);
    }
}

void setShowDepthLines(MarkerState& markers, bool on)
{
    markers.showDepthLines = on;
    for (MarkerLayer& layer : markers.quakeLayers)
        if (layer.lines) layer.lines->visible = on;
}

namespace {

void writeSlotRadius(MarkerState& markers, int recordIndex, double factor)
{
    if (recordIndex < 0 || std::size_t(recordIndex) >= markers.quakeRecords.size()) return;
    const MarkerRecord& r = markers.quakeRecords[std::size_t(recordIndex)];
    MarkerLayer& layer = markers.quakeLayers[std::size_t(r.layer)];
    const int slot = markerSlot(markers, recordIndex);
    if (slot < 0 || slot >= layer.instanceCount) return;
    layer.radiusAttr->data[std::size_t(slot)] = float(r.radius() * factor);
    layer.mesh->geometry->markDirty("instRadius");
}

} // namespace

void setHoverMarker(MarkerState& markers, int recordIndex)
{
    if (recordIndex == markers.hoverRecord) return;
    writeSlotRadius(markers, markers.hoverRecord, 1.0);
    writeSlotRadius(markers, recordIndex, HOVER_SWELL);
    markers.hoverRecord = recordIndex;
}

} // namespace render
