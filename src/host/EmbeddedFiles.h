#pragma once
// Files shipped inside the executable, looked up by their served path ("/data/earth.jpg").

#include <QByteArray>
#include <QString>
#include <optional>

namespace host {

// The resource path of a served path, or nothing when the path cannot name an embedded file
// (empty, a ".." or "." segment, a backslash, a scheme). The query and fragment play no part.
std::optional<QString> embeddedResourcePath(const QString& servedPath);

// The file's bytes, or nothing when it is not embedded (answered as "not found").
std::optional<QByteArray> readEmbeddedFile(const QString& servedPath);

} // namespace host
