/*
 * Tests how customShaderSource completes a user shader body, and how built-in shader variants are
 * keyed. The completed source begins with one #version line. It then declares the standard
 * uniforms and inputs, plus a vec4 fragColor output for the fragment stage, but only those the
 * body does not already declare in any of its written forms. The occurrences helper counts how
 * often a piece of text appears in the generated source. The last test checks that each built-in
 * variant, including the light counts of lit ones, gets its own cache key.
 */
#include "gfx/ShaderSource.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Counts matches by resuming the search one character past each hit, so overlapping matches are
// counted too.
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
    // A position of 0 means the source begins with the version line, and it appears only once.
    EXPECT_EQ(source.rfind("#version 330 core\n", 0), 0u);
    EXPECT_EQ(occurrences(source, "#version"), 1);
    // The body declares modelViewMatrix and position itself, so the prelude adds neither;
    // projectionMatrix and normal are added once each.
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
    // The fragment stage gets no vertex inputs.
    EXPECT_EQ(occurrences(plain, "in vec3 position;"), 0);

    // A body with its own vec4 output gets no fragColor added.
    const std::string own = gfx::customShaderSource("out vec4 colour;\nvoid main() { colour = vec4(1.0); }",
                                                    gfx::ShaderStage::Fragment);
    EXPECT_EQ(occurrences(own, "fragColor"), 0);
}

TEST(CustomShaderSource, DeclarationsAreRecognisedInTheirWrittenForms)
{
    struct Case
    {
        const char* body;
        bool declaresModelMatrix; // the prelude then leaves "uniform mat4 modelMatrix;" out
    };
    const Case cases[] = {
        {"uniform mat4 modelMatrix;", true},
        {"uniform   highp  mat4\tmodelMatrix ;", true},
        {"uniform mediump mat4 modelMatrix[2];", true},
        {"layout(std140) uniform mat4 modelMatrix;", true},
        {"uniform\nmat4\nmodelMatrix\n;", true},
        {"uniform mat4 modelMatrixInverse;", false}, // another name that starts the same
        {"uniform mat4 notmodelMatrix;", false},
        {"myuniform mat4 modelMatrix;", false},          // not the qualifier as a whole word
        {"uniform mat4 modelMatrix = mat4(1.0);", true}, // an initialised uniform is declared too
        {"mat4 modelMatrix;", false},
        {"uniform highp modelMatrix;", false}, // a precision is not a type
        {"uniform mat4", false},
    };
    for (const Case& c : cases) {
        const std::string source = gfx::customShaderSource(c.body, gfx::ShaderStage::Fragment);
        // The bodies have no trailing newline, so an exact match of this line can only come from
        // the prelude.
        EXPECT_EQ(occurrences(source, "uniform mat4 modelMatrix;\n"), c.declaresModelMatrix ? 0 : 1)
            << c.body;
    }

    // Inputs: "in" as a whole word only ("int", "main" and "inPosition" are not it).
    const std::string vertex =
        gfx::customShaderSource("int count;\nin highp vec2 uv;\nvoid main() { vec3 inPosition = vec3(0.0); }",
                                gfx::ShaderStage::Vertex);
    EXPECT_EQ(occurrences(vertex, "in vec2 uv;"), 0);
    EXPECT_EQ(occurrences(vertex, "in vec3 position;"), 1);
    EXPECT_EQ(occurrences(vertex, "in vec3 normal;"), 1);

    // The colour output with a precision counts; an output of another type does not.
    EXPECT_EQ(occurrences(gfx::customShaderSource("out lowp vec4 colour;", gfx::ShaderStage::Fragment),
                          "fragColor"),
              0);
    EXPECT_EQ(occurrences(gfx::customShaderSource("out vec3 colour;", gfx::ShaderStage::Fragment),
                          "out vec4 fragColor;"),
              1);
    EXPECT_EQ(occurrences(gfx::customShaderSource("out vec4x colour;", gfx::ShaderStage::Fragment),
                          "out vec4 fragColor;"),
              1);
}

TEST(CustomShaderSource, OnlyALeadingVersionLineIsDropped)
{
    // A version line after blank space is still leading, so it is dropped and the prelude's own
    // version stands.
    const std::string indented =
        gfx::customShaderSource("\n  #version 300 es\nvoid main() {}\n", gfx::ShaderStage::Fragment);
    EXPECT_EQ(occurrences(indented, "#version"), 1);
    EXPECT_EQ(occurrences(indented, "300 es"), 0);
    EXPECT_EQ(occurrences(indented, "void main() {}"), 1);

    // A version line after code stays where it is (the compiler reports it).
    const std::string late =
        gfx::customShaderSource("void main() {}\n#version 330 core\n", gfx::ShaderStage::Fragment);
    // A version line after code is kept, so the source has two.
    EXPECT_EQ(occurrences(late, "#version"), 2);

    // A body that is only a version line leaves the prelude alone.
    const std::string only = gfx::customShaderSource("#version 330 core", gfx::ShaderStage::Fragment);
    EXPECT_EQ(occurrences(only, "#version"), 1);
}

TEST(BuiltinShaderSource, EveryVariantHasItsOwnCacheKey)
{
    gfx::Material material;
    material.type = gfx::Material::Line;
    // Line materials map onto the Basic variant.
    EXPECT_EQ(gfx::builtinVariant(material).type, gfx::Material::Basic) << "lines share the unlit shader";
    std::vector<int> keys;
    for (gfx::Material::Type type : {gfx::Material::Basic, gfx::Material::Phong, gfx::Material::Points})
        for (int flags = 0; flags < 8; ++flags) {
            // Each of the three flag bits sets one boolean, so the loops give 24 combinations
            // across the three types.
            gfx::BuiltinVariant variant{type, (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0};
            keys.push_back(variant.key());
        }
    // A lit variant is built for its scene's light counts, each count up to its maximum.
    gfx::Material phong;
    phong.type = gfx::Material::Phong;
    for (int directional = 0; directional <= gfx::MAX_DIRECTIONAL_LIGHTS; ++directional)
        for (int point = 0; point <= gfx::MAX_POINT_LIGHTS; ++point)
            if (directional + point > 0) keys.push_back(gfx::builtinVariant(phong, directional, point).key());
    // Counts above the maximum clamp to it, so they share the key of the maximum counts.
    EXPECT_EQ(gfx::builtinVariant(phong, 99, 99).key(),
              gfx::builtinVariant(phong, gfx::MAX_DIRECTIONAL_LIGHTS, gfx::MAX_POINT_LIGHTS).key());
    EXPECT_EQ(gfx::builtinVariant(material, 1, 1).key(), gfx::builtinVariant(material).key())
        << "unlit variants do not depend on the lights";
    std::sort(keys.begin(), keys.end());
    // After sorting, std::unique returns the end only when no two keys are equal, so every
    // variant's key differs.
    EXPECT_EQ(std::unique(keys.begin(), keys.end()), keys.end());
}

} // namespace
