/*
 * Tests `makeStarField`, which places stars on a shell of radius 400 using a fixed-seed linear
 * congruential sequence, so the same sky appears on every run. One test recomputes the first star
 * by hand from that sequence: four draws give height, angle, brightness and tint. The other tests
 * check the count, repeatability, shell radius and brightness range.
 */
#include "layers/StarSky.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(StarField, SameSkyEveryStart)
{
    const layers::StarField a = layers::makeStarField();
    const layers::StarField b = layers::makeStarField();
    ASSERT_EQ(a.positions.size(), 1500u * 3);
    ASSERT_EQ(a.colors.size(), 1500u * 3);
    EXPECT_EQ(a.positions, b.positions);
    EXPECT_EQ(a.colors, b.colors);
}

TEST(StarField, FirstStarFollowsTheSequence)
{
    // s1 = 20240611 × 1664525 + 1013904223 mod 2^32, and so on: the first star by hand.
    uint32_t s = 20240611u;
    auto next = [&] {
        // The unsigned multiply and add wrap modulo 2^32, and the division maps the state into [0,
        // 1).
        s = s * 1664525u + 1013904223u;
        return double(s) / 4294967296.0;
    };
    // u is the height on the unit sphere in [−1, 1), and r is the radius of the circle at that
    // height, which gives uniform points on the sphere.
    const double u = 2 * next() - 1;
    const double angle = 2 * M_PI * next();
    const double r = std::sqrt(1 - u * u);
    // The power curve pushes most stars towards the dim end of the 0.16 to 0.86 range.
    const double b = 0.16 + 0.7 * std::pow(next(), 3.2);
    const double t = next() - 0.5;

    const layers::StarField field = layers::makeStarField(2);
    EXPECT_NEAR(field.positions[0], 400 * r * std::cos(angle), 1e-3);
    EXPECT_NEAR(field.positions[1], 400 * u, 1e-3);
    EXPECT_NEAR(field.positions[2], 400 * r * std::sin(angle), 1e-3);
    // t lies in [−0.5, 0.5), so red and blue move in opposite directions from the brightness by at
    // most 9 %.
    EXPECT_NEAR(field.colors[0], b * (1 + 0.18 * t), 1e-6);
    EXPECT_NEAR(field.colors[1], b, 1e-6);
    EXPECT_NEAR(field.colors[2], b * (1 - 0.18 * t), 1e-6);
}

TEST(StarField, StarsLieOnTheShellWithDimToBrightColours)
{
    const layers::StarField field = layers::makeStarField();
    for (size_t i = 0; i < field.positions.size(); i += 3) {
        const double len = std::hypot(field.positions[i], field.positions[i + 1], field.positions[i + 2]);
        ASSERT_NEAR(len, 400.0, 1e-2);
        // Green carries the untinted brightness, so it alone is checked against the 0.16 to 0.86
        // range.
        ASSERT_GE(field.colors[i + 1], 0.16f - 1e-6f);
        ASSERT_LE(field.colors[i + 1], 0.86f + 1e-6f);
    }
}
