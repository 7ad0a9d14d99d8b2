// A hand or controller model, read and skinned as the headset does. An input that is not a binary
// glTF file is taken as the JSON of one, joined to the binary chunk of the shipped left hand, so the
// fuzzer reaches the accessors, the skin and the joints through edits of a real model's JSON.
#include "FuzzSupport.h"
#include "host/EmbeddedFiles.h"
#include "xr/HandModel.h"

#include <cmath>
#include <cstring>

namespace {

void appendWord(QByteArray& out, std::uint32_t v)
{
    out.append(reinterpret_cast<const char*>(&v), 4);
}

// The binary chunk of the shipped left hand.
const QByteArray& shippedBinaryChunk()
{
    static const QByteArray chunk = [] {
        const QByteArray glb =
            host::readEmbeddedFile(QStringLiteral("/vendor/hands/left.glb")).value_or(QByteArray());
        fuzz::check(glb.size() > 28, "the shipped hand is there");
        std::uint32_t jsonLength = 0;
        std::memcpy(&jsonLength, glb.constData() + 12, 4);
        return glb.mid(20 + qsizetype(jsonLength));
    }();
    return chunk;
}

QByteArray withShippedBinary(QByteArrayView json)
{
    QByteArray padded = json.toByteArray();
    while (padded.size() % 4)
        padded.append(' ');
    QByteArray glb("glTF");
    appendWord(glb, 2);
    appendWord(glb, std::uint32_t(20 + padded.size() + shippedBinaryChunk().size()));
    appendWord(glb, std::uint32_t(padded.size()));
    glb.append("JSON").append(padded).append(shippedBinaryChunk());
    return glb;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = fuzz::silenceLog();
    (void)quiet;
    const QByteArrayView input = fuzz::bytesOf(data, size);
    const QByteArray glb = input.startsWith("glTF") ? input.toByteArray() : withShippedBinary(input);
    const base::Result<xr::HandMesh> mesh = xr::parseHandModel(glb);
    if (!mesh) {
        fuzz::check(!mesh.error().isEmpty(), "a refused model says why");
        return 0;
    }
    const std::size_t vertices = mesh->positions.size() / 3;
    fuzz::check(mesh->positions.size() == vertices * 3 && mesh->normals.size() == vertices * 3 &&
                    mesh->joints.size() == vertices && mesh->weights.size() == vertices,
                "one position, normal, joint set and weight set per vertex");
    fuzz::check(mesh->inverseBind.size() == mesh->jointOf.size(), "one inverse bind matrix per skin joint");
    for (const auto& joints : mesh->joints)
        for (int j : joints)
            fuzz::check(j >= 0 && std::size_t(j) < mesh->jointOf.size(), "every vertex joint is in the skin");
    for (std::uint32_t i : mesh->index)
        fuzz::check(i < vertices, "every index names a vertex");

    // Posed with every hand joint at the origin, and with none reported (the bind pose).
    xr::HandJoints hand;
    std::vector<float> positions, normals;
    xr::skinHand(*mesh, hand, positions, normals);
    fuzz::check(positions.size() == mesh->positions.size() && normals.size() == mesh->normals.size(),
                "the skinned mesh has the model's size");
    hand.valid.fill(true);
    xr::skinHand(*mesh, hand, positions, normals);
    fuzz::check(positions.size() == mesh->positions.size(), "the posed mesh has the model's size");
    return 0;
}
