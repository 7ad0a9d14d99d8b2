#include "gfx/ShaderSource.h"

#include "gfx/Scene.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace gfx {
namespace {

// Each output gets a default first, so it is written whichever defines are off. vViewPosition is
// the negated view-space position, pointing from the surface to the camera. With SIZE_ATTENUATION,
// pointSize 2 and pointScale 300 at depth 10 give 60 pixels; max() keeps a depth of 0 or less from
// dividing by zero or going negative.
const char* const BUILTIN_VERTEX = R"(
in vec3 position;
in vec3 normal;
in vec2 uv;
in vec3 color;
uniform mat4 modelViewMatrix;
uniform mat4 projectionMatrix;
uniform mat3 normalMatrix;
uniform float pointSize;
uniform float pointScale;
out vec3 vColor;
out vec2 vUv;
out vec3 vNormal;
out vec3 vViewPosition;
out float vFogDepth;

void main()
{
    vec4 mvPosition = modelViewMatrix * vec4(position, 1.0);
    vColor = vec3(1.0);
#ifdef VERTEX_COLORS
    vColor = color;
#endif
    vUv = vec2(0.0);
#ifdef USE_MAP
    vUv = uv;
#endif
    vNormal = vec3(0.0, 0.0, 1.0);
    vViewPosition = -mvPosition.xyz;
#ifdef PHONG
    vNormal = normalize(normalMatrix * normal);
#endif
#ifdef POINTS
#ifdef SIZE_ATTENUATION
    gl_PointSize = pointSize * pointScale / max(-mvPosition.z, 1e-6);
#else
    gl_PointSize = pointSize;
#endif
#endif
    vFogDepth = -mvPosition.z;
    gl_Position = projectionMatrix * mvPosition;
}
)";

// Light loops run to the compile-time counts, not the array sizes. Back faces flip the normal, and
// specular is zero wherever diffuse is. Adding vViewPosition gives the surface-to-light vector
// only for light positions given in view space. Range 10 at distance 5 gives falloff (1 - 0.5^4)^2
// ≈ 0.88, and 0 from distance 10 on. Density 0.00025 at depth 4000 gives fog 1 - e^-1 ≈ 0.63;
// density 0 gives none. Point sprites flip gl_PointCoord.y, whose 0 is the sprite's top, to match
// vUv.
const char* const BUILTIN_FRAGMENT = R"(
in vec3 vColor;
in vec2 vUv;
in vec3 vNormal;
in vec3 vViewPosition;
in float vFogDepth;
uniform vec3 diffuse;
uniform float opacity;
uniform sampler2D map;
uniform vec3 fogColor;
uniform float fogDensity;
#ifdef PHONG
struct DirectionalLight { vec3 direction; vec3 color; };
struct PointLight { vec3 position; vec3 color; float range; };
uniform vec3 ambientLightColor;
uniform DirectionalLight directionalLights[MAX_DIRECTIONAL_LIGHTS];
uniform PointLight pointLights[MAX_POINT_LIGHTS];
uniform vec3 specular;
uniform float shininess;
uniform vec3 emissive;
#endif
out vec4 fragColor;

#ifdef PHONG
vec3 blinnPhong(vec3 lightDirection, vec3 lightColor, vec3 normal, vec3 viewDirection, vec3 albedo)
{
    float diffuseTerm = max(dot(normal, lightDirection), 0.0);
    vec3 halfway = normalize(lightDirection + viewDirection);
    float specularTerm = diffuseTerm > 0.0 ? pow(max(dot(normal, halfway), 0.0), shininess) : 0.0;
    return lightColor * (albedo * diffuseTerm + specular * specularTerm);
}
#endif

void main()
{
    vec4 diffuseColor = vec4(diffuse * vColor, opacity);
#ifdef USE_MAP
#ifdef POINTS
    diffuseColor *= texture(map, vec2(gl_PointCoord.x, 1.0 - gl_PointCoord.y));
#else
    diffuseColor *= texture(map, vUv);
#endif
#endif
    vec3 outgoing = diffuseColor.rgb;
#ifdef PHONG
    vec3 normal = normalize(vNormal) * (gl_FrontFacing ? 1.0 : -1.0);
    vec3 viewDirection = normalize(vViewPosition);
    outgoing = ambientLightColor * diffuseColor.rgb + emissive;
    for (int i = 0; i < DIRECTIONAL_LIGHT_COUNT; ++i)
        outgoing += blinnPhong(directionalLights[i].direction, directionalLights[i].color, normal,
                               viewDirection, diffuseColor.rgb);
    for (int i = 0; i < POINT_LIGHT_COUNT; ++i) {
        vec3 toLight = pointLights[i].position + vViewPosition;
        float distance = length(toLight);
        float falloff = 1.0;
        if (pointLights[i].range > 0.0)
            falloff = pow(clamp(1.0 - pow(distance / pointLights[i].range, 4.0), 0.0, 1.0), 2.0);
        outgoing += falloff * blinnPhong(toLight / max(distance, 1e-6), pointLights[i].color, normal,
                                         viewDirection, diffuseColor.rgb);
    }
#endif
    float fogFactor = 1.0 - exp(-fogDensity * fogDensity * vFogDepth * vFogDepth);
    outgoing = mix(outgoing, fogColor, clamp(fogFactor, 0.0, 1.0));
    fragColor = vec4(outgoing, diffuseColor.a);
}
)";

struct Declaration
{
    const char* type;
    const char* name;
};

const Declaration STANDARD_UNIFORMS[] = {
    {"mat4", "modelMatrix"},     {"mat4", "viewMatrix"},   {"mat4", "projectionMatrix"},
    {"mat4", "modelViewMatrix"}, {"mat3", "normalMatrix"}, {"vec3", "cameraPosition"},
    {"vec3", "fogColor"},        {"float", "fogDensity"},  {"float", "pixelRatio"},
    {"vec2", "viewportSize"},
};

const Declaration STANDARD_INPUTS[] = {{"vec3", "position"}, {"vec3", "normal"}, {"vec2", "uv"}};

// Identifier characters; the unsigned char cast keeps isalnum defined for bytes above 127.
bool isWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Reads a body of GLSL word by word from a position; a small scanner rather than a regular
// expression, since every program built at start-up asks it a dozen questions.
struct Scanner
{
    std::string_view text;
    // Offset into text; each method only advances it, never past text.size().
    std::size_t at = 0;

    bool skipSpace()
    {
        const std::size_t from = at;
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
        return at > from;
    }
    std::string_view word()
    {
        const std::size_t from = at;
        while (at < text.size() && isWordChar(text[at]))
            ++at;
        return text.substr(from, at - from);
    }
    // A type after a qualifier and its white space: "highp vec4" or "vec4"; empty for none.
    std::string_view type()
    {
        std::string_view found = word();
        if (found == "highp" || found == "mediump" || found == "lowp") {
            // A precision qualifier with no space after it, as in "highp;", yields no type.
            if (!skipSpace()) return {};
            found = word();
        }
        return found;
    }
};

// Calls match(scanner) after each whole-word `qualifier` followed by white space, the scanner
// placed after that space; true as soon as one call is.
template <class Match>
bool anyAfterQualifier(std::string_view body, std::string_view qualifier, Match&& match)
{
    // Searching on from at + 1 visits every occurrence. The check before a match rejects
    // "myuniform"; the white space required after it rejects "uniforms".
    for (std::size_t at = body.find(qualifier); at != std::string_view::npos;
         at = body.find(qualifier, at + 1)) {
        if (at > 0 && isWordChar(body[at - 1])) continue;
        Scanner scan{body, at + qualifier.size()};
        if (scan.skipSpace() && match(scan)) return true;
    }
    return false;
}

// "uniform <type> name;", "uniform <type> name = ..." or "in <type> name[", possibly after a
// layout(...) qualifier.
bool declares(std::string_view body, std::string_view qualifier, std::string_view name)
{
    return anyAfterQualifier(body, qualifier, [name](Scanner& scan) {
        // "uniform highp mat4 modelMatrix[2]" matches modelMatrix; "uniform mat4
        // modelMatrixInverse;" does not, as the whole word must equal the name.
        if (scan.type().empty() || !scan.skipSpace() || scan.word() != name) return false;
        scan.skipSpace();
        // A name at the very end of the body, with nothing after it, is not counted.
        if (scan.at >= scan.text.size()) return false;
        const char next = scan.text[scan.at];
        return next == ';' || next == '[' || next == '=';
    });
}

// "out vec4 ..." with any precision.
bool declaresColourOutput(std::string_view body)
{
    // Any vec4 output counts whatever its name, so a body's own "out vec4 colour;" suppresses the
    // default fragColor.
    return anyAfterQualifier(body, "out", [](Scanner& scan) { return scan.type() == "vec4"; });
}

// Drops a leading "#version ..." line (and the white space before it) so that ours is the only one.
std::string withoutVersion(const std::string& body)
{
    // GLSL takes one #version, and only first, so a leading one in the body is removed and the
    // prelude's is used. A body of only that line, with no newline, becomes empty.
    Scanner scan{body};
    scan.skipSpace();
    if (std::string_view(body).substr(scan.at, 8) != "#version") return body;
    const std::size_t end = body.find('\n', scan.at);
    return end == std::string::npos ? std::string() : body.substr(end + 1);
}

} // namespace

BuiltinVariant builtinVariant(const Material& material, int directionalLights, int pointLights)
{
    BuiltinVariant variant;
    // Line and every type other than Phong or Points draw with the Basic shader.
    variant.type = material.type == Material::Phong || material.type == Material::Points ? material.type
                                                                                         : Material::Basic;
    variant.map = material.map != nullptr;
    variant.vertexColors = material.vertexColors;
    variant.sizeAttenuation = material.type == Material::Points && material.sizeAttenuation;
    // Non-Phong variants keep light counts of 0, so their key ignores the scene's lights. Six
    // directional lights become 4; a negative count becomes 0.
    if (variant.type == Material::Phong) {
        variant.directionalLights = std::clamp(directionalLights, 0, MAX_DIRECTIONAL_LIGHTS);
        variant.pointLights = std::clamp(pointLights, 0, MAX_POINT_LIGHTS);
    }
    return variant;
}

std::string builtinShaderSource(const BuiltinVariant& variant, ShaderStage stage)
{
    // #version must be the first line, and the defines must precede the body that tests them.
    std::string source = "#version 330 core\n";
    source += "#define MAX_DIRECTIONAL_LIGHTS " + std::to_string(MAX_DIRECTIONAL_LIGHTS) + "\n";
    source += "#define MAX_POINT_LIGHTS " + std::to_string(MAX_POINT_LIGHTS) + "\n";
    if (variant.type == Material::Phong) {
        source += "#define PHONG\n";
        source += "#define DIRECTIONAL_LIGHT_COUNT " + std::to_string(variant.directionalLights) + "\n";
        source += "#define POINT_LIGHT_COUNT " + std::to_string(variant.pointLights) + "\n";
    }
    if (variant.type == Material::Points) source += "#define POINTS\n";
    if (variant.map) source += "#define USE_MAP\n";
    if (variant.vertexColors) source += "#define VERTEX_COLORS\n";
    if (variant.sizeAttenuation) source += "#define SIZE_ATTENUATION\n";
    // Both stages get the same defines, so the varyings one writes and the other reads come from
    // matching blocks.
    source += stage == ShaderStage::Vertex ? BUILTIN_VERTEX : BUILTIN_FRAGMENT;
    return source;
}

std::string customShaderSource(const std::string& body, ShaderStage stage)
{
    const std::string code = withoutVersion(body);
    std::string source = "#version 330 core\n";
    // A name the body declares itself is skipped, as declaring one uniform twice in a stage would
    // not compile.
    for (const Declaration& uniform : STANDARD_UNIFORMS)
        if (!declares(code, "uniform", uniform.name))
            source += std::string("uniform ") + uniform.type + " " + uniform.name + ";\n";
    if (stage == ShaderStage::Vertex) {
        for (const Declaration& input : STANDARD_INPUTS)
            if (!declares(code, "in", input.name))
                source += std::string("in ") + input.type + " " + input.name + ";\n";
    } else {
        // Core GLSL 3.30 has no gl_FragColor, so a body with no vec4 output of its own gets
        // fragColor.
        if (!declaresColourOutput(code)) source += "out vec4 fragColor;\n";
    }
    // Compiler messages then number the code's lines from 1, leaving out the prelude.
    source += "#line 1\n";
    source += code;
    return source;
}

} // namespace gfx
