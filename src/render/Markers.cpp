#include "render/Markers.h"

#include <cmath>

namespace render {

namespace {

// The quad faces the screen: its corner offsets are added in view space.
const char* const MARKER_VERTEX = R"(
in vec3 instPos;
in float instRadius;
in vec3 instColor;
in float instAlpha;
uniform float visualScale;
uniform float minRadiusPerDepth;
out vec3 vColor;
out float vAlpha;
out vec2 vCorner;

void main()
{
    vec4 mvPosition = modelViewMatrix * vec4(instPos, 1.0);
    float radius = max(instRadius * visualScale, minRadiusPerDepth * max(-mvPosition.z, 0.0));
    mvPosition.xy += position.xy * radius;
    vColor = instColor;
    vAlpha = instAlpha;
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

const char* const CONNECTOR_VERTEX = R"(
in vec3 aColor;
in float aAlpha;
out vec3 vColor;
out float vAlpha;

void main()
{
    vColor = aColor;
    vAlpha = aAlpha;
    gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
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

} // namespace

double markerMinRadiusPerDepth(double fovDegrees, double viewportHeightPx)
{
    if (!(viewportHeightPx > 0)) return 0;
    return MARKER_MIN_DIAMETER_PX / 2 * 2 * std::tan(fovDegrees * M_PI / 360) / viewportHeightPx;
}

gfx::MaterialPtr makeMarkerMaterial()
{
    auto material = gfx::makeShaderMaterial(MARKER_VERTEX, MARKER_FRAGMENT,
                                            {{"visualScale", 1.0f}, {"minRadiusPerDepth", 0.0f}});
    material->name = "quakeMarkers";
    material->transparent = true;
    material->depthTest = true;
    material->depthWrite = true;
    material->side = gfx::Material::Double;
    material->fog = false;
    return material;
}

gfx::MaterialPtr makeConnectorMaterial()
{
    auto material = gfx::makeShaderMaterial(CONNECTOR_VERTEX, CONNECTOR_FRAGMENT);
    material->name = "quakeConnectors";
    material->transparent = true;
    material->depthTest = true;
    material->depthWrite = true;
    material->fog = false;
    return material;
}

void applyMarkerMorph(MarkerState& markers, double easedMorph)
{
    const float m = float(easedMorph);
    for (MarkerRecord& r : markers.quakeRecords) {
        r.pos = r.spherePos + (r.flatPos - r.spherePos) * m;
        MarkerLayer& layer = markers.quakeLayers[std::size_t(r.layer)];
        if (r.index < 0 || r.index >= layer.instanceCount) continue;
        float* p = layer.posAttr->data.data() + std::size_t(r.index) * 3;
        p[0] = r.pos.x();
        p[1] = r.pos.y();
        p[2] = r.pos.z();
    }
    for (MarkerLayer& layer : markers.quakeLayers)
        layer.mesh->geometry->markDirty("instPos");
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
    if (r.index < 0 || r.index >= layer.instanceCount) return;
    layer.radiusAttr->data[std::size_t(r.index)] = float(r.radius * factor);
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
