#pragma once
// The ways an outside service fails, as FakeServices answers: error statuses, bodies that are
// cut, not JSON, not UTF-8 or far too long, answers that crawl or never come, and a connection
// reset in the middle of the body. Each with a pattern of the reason a request gives for it.

#include "FakeServices.h"

#include <QString>

#include <vector>

struct ServiceFault
{
    const char* name;
    FakeServices::Reply reply;
    QString reason; // a regular expression the failure's reason matches
};

// `goodBody` is what the service answers when it works (cut or reset half-way).
inline std::vector<ServiceFault> serviceFaults(const QByteArray& goodBody)
{
    using Reply = FakeServices::Reply;
    Reply truncated = Reply::json(goodBody);
    truncated.truncated = true;
    Reply reset = Reply::resetMidBody();
    reset.body = goodBody;
    const QString waited = QStringLiteral("timed out|no data for");
    return {
        {"404", Reply::error(404), QStringLiteral("404")},
        {"500", Reply::error(500), QStringLiteral("500")},
        {"503", Reply::error(503), QStringLiteral("503")},
        {"truncated body", truncated, QStringLiteral(".")},
        {"HTML page", Reply::html(), QStringLiteral(".")},
        {"invalid UTF-8", Reply::invalidUtf8(), QStringLiteral(".")},
        {"300 MB body", Reply::huge(qint64(300) * 1024 * 1024), QStringLiteral("larger than")},
        {"a byte a second", Reply::byteBySecond(), waited},
        {"never answered", Reply::noAnswer(), waited},
        {"reset mid-body", reset, QStringLiteral(".")},
    };
}
