#include "gfx/ShaderSource.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

int occurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(CustomShaderSource, PreludeDeclaresOnlyWhatTheBodyLeavesOut)
{
    const std::string body = "#version 330 core\n"
                             "uniform mat4 modelViewMatrix;\n"
                             "layout(location = 0) in vec3 position;\n"
                             "in vec3 instanceOffset;\n"
                             "void main() { gl_Position = projectionMatrix * modelViewMatrix * "
                             "vec4(position + instanceOffset, 1.0); }\n";
    const std::string source = gfx::customShaderSource(body, gfx::ShaderStage::Vertex);
    EXPECT_EQ(source.rfind("#version 330 core\n", 0), 0u);
    EXPECT_EQ(occurrences(source, "#version"), 1);
    EXPECT_EQ(occurrences(source, "modelViewMatrix;"), 1);
    EXPECT_EQ(occurrences(source, "vec3 position;"), 1);
    EXPECT_EQ(occurrences(source, "uniform mat4 projectionMatrix;"), 1);
    EXPECT_EQ(occurrences(source, "in vec3 normal;"), 1);
    EXPECT_EQ(occurrences(source, "fragColor"), 0);
}

TEST(CustomShaderSource, FragmentOutputAddedOnlyWhenMissing)
{
    const std::string plain =
        gfx::customShaderSource("void main() { fragColor = vec4(1.0); }", gfx::ShaderStage::Fragment);
    EXPECT_EQ(occurrences(plain, "out vec4 fragColor;"), 1);
    EXPECT_EQ(occurrences(plain, "in vec3 position;"), 0);

    const std::string own = gfx::customShaderSource("out vec4 colour;\nvoid main() { colour = vec4(1.0); }",
                                                    gfx::ShaderStage::Fragment);
    EXPECT_EQ(occurrences(own, "fragColor"), 0);
}

TEST(BuiltinShaderSource, EveryVariantHasItsOwnCacheKey)
{
    gfx::Material material;
    material.type = gfx::Material::Line;
    EXPECT_EQ(gfx::builtinVariant(material).type, gfx::Material::Basic) << "lines share the unlit shader";
    std::vector<int> keys;
    for (gfx::Material::Type type : {gfx::Material::Basic, gfx::Material::Phong, gfx::Material::Points})
        for (int flags = 0; flags < 8; ++flags) {
            gfx::BuiltinVariant variant{type, (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0};
            keys.push_back(variant.key());
        }
    // A lit variant is built for its scene's light counts, each count up to its maximum.
    gfx::Material phong;
    phong.type = gfx::Material::Phong;
    for (int directional = 0; directional <= gfx::MAX_DIRECTIONAL_LIGHTS; ++directional)
        for (int point = 0; point <= gfx::MAX_POINT_LIGHTS; ++point)
            if (directional + point > 0) keys.push_back(gfx::builtinVariant(phong, directional, point).key());
    EXPECT_EQ(gfx::builtinVariant(phong, 99, 99).key(),
              gfx::builtinVariant(phong, gfx::MAX_DIRECTIONAL_LIGHTS, gfx::MAX_POINT_LIGHTS).key());
    EXPECT_EQ(gfx::builtinVariant(material, 1, 1).key(), gfx::builtinVariant(material).key())
        << "unlit variants do not depend on the lights";
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::unique(keys.begin(), keys.end()), keys.end());
}

} // namespace
