#include "net/PartialFile.h"

#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace net {

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

base::Result<PartialFile> PartialFile::create(const QString& destination)
{
    const QFileInfo info(destination);
    // Hidden, and named after what it becomes, so that a file left by a crash says what it was.
    auto file = std::make_unique<QTemporaryFile>(info.absolutePath() + QStringLiteral("/.") +
                                                 info.fileName() + QStringLiteral(".part-XXXXXX"));
    if (!file->open())
        return base::fail(QStringLiteral("cannot write beside %1: %2").arg(destination, file->errorString()));
    return PartialFile(std::move(file), info.absoluteFilePath());
}

PartialFile::PartialFile(std::unique_ptr<QTemporaryFile> file, QString destination)
    : m_file(std::move(file)), m_destination(std::move(destination))
{
}

PartialFile::PartialFile(PartialFile&&) noexcept = default;
PartialFile& PartialFile::operator=(PartialFile&&) noexcept = default;
// QTemporaryFile removes the file it made when it goes (auto-remove stays on until commit()).
PartialFile::~PartialFile() = default;

QString PartialFile::path() const
{
    return m_file ? m_file->fileName() : QString();
}

QFile& PartialFile::file()
{
    return *m_file;
}

base::Result<void> PartialFile::commit(QFile::Permissions permissions)
{
    if (!m_file)
        return base::fail(QStringLiteral("the file for %1 was already put in place").arg(m_destination));
    if (!m_file->flush())
        return base::fail(QStringLiteral("cannot write %1: %2").arg(path(), m_file->errorString()));
#if defined(Q_OS_UNIX)
    // The data on the disk before the name: after a power cut the destination is the old file or
    // the whole new one, never an empty one.
    if (::fsync(m_file->handle()) != 0)
        return base::fail(QStringLiteral("cannot write %1: %2").arg(path(), systemError()));
#endif
    if (!m_file->setPermissions(permissions))
        return base::fail(
            QStringLiteral("cannot set the permissions of %1: %2").arg(path(), m_file->errorString()));
    const QString from = path();
    m_file->close();
    // rename() replaces the destination in one step (QFile::rename refuses an existing one).
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(m_destination).constData()) != 0)
        return base::fail(QStringLiteral("cannot replace %1: %2").arg(m_destination, systemError()));
    m_file->setAutoRemove(false);
    m_file.reset();
    return {};
}

} // namespace net
