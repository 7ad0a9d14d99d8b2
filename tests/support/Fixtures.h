#pragma once
// The one way tests find their fixture files: tests/fixtures/<relative>, whatever the working
// directory (every test program is built knowing where the source tree's fixtures are).

#include <QByteArray>
#include <QFile>
#include <QString>

inline QString fixturePath(const QString& relative)
{
    return QStringLiteral(VELLORA_TEST_FIXTURES_DIR "/") + relative;
}

// The file's bytes, or an empty array when it cannot be read.
inline QByteArray readFixture(const QString& relative)
{
    QFile file(fixturePath(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
