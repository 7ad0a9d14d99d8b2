/*
 * Tests how served URL paths map to Qt resources under ":/assets". A query or fragment is ignored,
 * and any path that cannot name a single file is refused. readEmbeddedFile returns the file's
 * bytes when the path maps to an embedded resource. Both functions return values tested as empty
 * or filled.
 */
#include "host/EmbeddedFiles.h"

#include <QFile>
#include <gtest/gtest.h>

using host::embeddedResourcePath;
using host::readEmbeddedFile;

TEST(EmbeddedFiles, ServedPathsMapToResources)
{
    // The leading slash is optional.
    EXPECT_EQ(embeddedResourcePath("/data/earth.jpg"), QString(":/assets/data/earth.jpg"));
    EXPECT_EQ(embeddedResourcePath("vendor/land-110m.json"), QString(":/assets/vendor/land-110m.json"));
    // The query and the fragment play no part in the lookup.
    EXPECT_EQ(embeddedResourcePath("/vendor/hands/left.glb?v=3"), QString(":/assets/vendor/hands/left.glb"));
    EXPECT_EQ(embeddedResourcePath("/LICENSE#top"), QString(":/assets/LICENSE"));
}

TEST(EmbeddedFiles, PathsThatCannotNameAFile)
{
    // Rejected: empty paths, the root, a query alone, dot segments, empty segments, backslashes,
    // scheme prefixes and a trailing slash; reading them yields nothing either.
    for (const char* bad : {"", "/", "?v=1", "/data/../LICENSE", "/./data/earth.jpg", "data//earth.jpg",
                            "..\\LICENSE", "file:/etc/passwd", "qrc:/assets/LICENSE", "/data/"}) {
        EXPECT_FALSE(embeddedResourcePath(bad)) << bad;
        EXPECT_FALSE(readEmbeddedFile(bad)) << bad;
    }
}

TEST(EmbeddedFiles, ShippedFilesAreServedWhole)
{
    struct Shipped
    {
        const char* path;
        qint64 size;
    };
    // Sizes of the shipped data sets as delivered.
    for (const Shipped& f :
         {Shipped{"/vendor/land-110m.json", 55207}, Shipped{"/vendor/land-50m.json", 545534},
          Shipped{"/vendor/land-10m.json", 3086715}, Shipped{"/data/slab2.bin", 729526}}) {
        const auto bytes = readEmbeddedFile(f.path);
        ASSERT_TRUE(bytes) << f.path;
        EXPECT_EQ(bytes->size(), f.size) << f.path;
    }
    const auto jpeg = readEmbeddedFile("/data/earth.jpg");
    ASSERT_TRUE(jpeg);
    // The image is checked by its first bytes rather than by its size.
    EXPECT_TRUE(jpeg->startsWith("\xFF\xD8\xFF"));
    // A query is ignored when reading, just as it is in the mapping.
    const auto licence = readEmbeddedFile("/LICENSE?lang=en");
    ASSERT_TRUE(licence);
    EXPECT_TRUE(licence->contains("GNU GENERAL PUBLIC LICENSE"));
}

TEST(EmbeddedFiles, FilesNotEmbeddedAreNotFound)
{
    // A directory, an unembedded file and a name that differs only in case are all not found.
    for (const char* missing : {"/sw", "/vendor/iwer.min", "/vendor/profiles/generic-trigger/profile.json",
                                "/data", "/data/EARTH.JPG"}) {
        EXPECT_FALSE(readEmbeddedFile(missing)) << missing;
    }
}
