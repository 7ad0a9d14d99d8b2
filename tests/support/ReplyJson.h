/*
 * Converts a FakeServices::Reply to one line of JSON and back. replyToJson writes every field.
 * replyFromJson takes any key that is missing as the default written next to it below, so the two
 * functions must list the same fields.
 */
#pragma once
// A FakeServices::Reply as one line of JSON and back, so that a server in another process
// (FakeServicesProcess.h) can answer exactly as the one in the test would.

#include "FakeServices.h"

#include <QJsonDocument>
#include <QJsonObject>

inline QByteArray replyToJson(const FakeServices::Reply& reply)
{
    // Byte-array fields become Latin-1 strings, which keeps one character per byte when they are
    // read back.
    QJsonObject json{
        {"status", reply.status},
        {"truncated", reply.truncated},
        {"delayMs", reply.delayMs},
        {"hang", reply.hang},
        {"location", QString::fromLatin1(reply.location)},
        {"interrupted", reply.interrupted},
        {"trickleMs", reply.trickleMs},
        {"trickleBytes", reply.trickleBytes},
        {"contentType", QString::fromLatin1(reply.contentType)},
        {"reset", reply.reset},
        {"streamBytes", QString::number(reply.streamBytes)}, // past a double's exact integers
    };
    // The body is written only when it is set. It goes as Base64 so that any bytes, including
    // invalid UTF-8, survive as JSON text.
    if (reply.body) json.insert("body", QString::fromLatin1(reply.body->toBase64()));
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

inline std::optional<FakeServices::Reply> replyFromJson(const QByteArray& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    // Text that does not parse, or parses to something other than an object, gives no reply.
    if (!document.isObject()) return std::nullopt;
    const QJsonObject json = document.object();
    FakeServices::Reply reply;
    reply.status = json.value("status").toInt(200);
    // With no "body" key the body stays unset, which is not the same as an empty body.
    if (json.contains("body")) reply.body = QByteArray::fromBase64(json.value("body").toString().toLatin1());
    reply.truncated = json.value("truncated").toBool();
    reply.delayMs = json.value("delayMs").toInt();
    reply.hang = json.value("hang").toBool();
    reply.location = json.value("location").toString().toLatin1();
    reply.interrupted = json.value("interrupted").toBool();
    reply.trickleMs = json.value("trickleMs").toInt();
    reply.trickleBytes = json.value("trickleBytes").toInt(FakeServices::TRICKLE_BYTES);
    reply.contentType = json.value("contentType").toString(QStringLiteral("application/json")).toLatin1();
    reply.reset = json.value("reset").toBool();
    // A missing key reads as an empty string, which toLongLong turns into 0.
    reply.streamBytes = json.value("streamBytes").toString().toLongLong();
    return reply;
}
