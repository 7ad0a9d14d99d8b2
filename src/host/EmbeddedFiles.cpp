/*
 * Maps a served path onto the :/assets/ resource tree, rejecting any path that could step outside
 * it, and reads the file found there; both functions answer nothing rather than an error.
 */
#include "host/EmbeddedFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace host {

std::optional<QString> embeddedResourcePath(const QString& servedPath)
{
    QString path = servedPath;
    // Query and fragment go first, so "/a.png?v=2" names ":/assets/a.png".
    const qsizetype cut = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0) path.truncate(cut);
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    if (path.isEmpty() || path.contains(QLatin1Char('\\')) || path.contains(QLatin1Char(':')))
        return std::nullopt;
    const QStringList segments = path.split(QLatin1Char('/'));
    for (const QString& segment : segments) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return std::nullopt;
    }
    return QStringLiteral(":/assets/") + path;
}

std::optional<QByteArray> readEmbeddedFile(const QString& servedPath)
{
    const std::optional<QString> resource = embeddedResourcePath(servedPath);
    if (!resource) return std::nullopt;
    QFile file(*resource);
    // isFile turns away resource directories as well as missing paths.
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

} // namespace host
