#include "host/update/Install.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif
#if defined(Q_OS_WIN)
#include <QProcess>
#include <QStandardPaths>
#endif

namespace host::update {

namespace {

// Folders whose programs belong to the system's package manager (and /usr/local, which does not).
bool underPackageManagerFolder(const QString& path)
{
    if (path.startsWith(QLatin1String("/usr/local/"))) return false;
    for (const char* folder : {"/usr/", "/bin/", "/sbin/", "/lib/", "/lib64/", "/snap/", "/var/lib/flatpak/",
                               "/nix/store/", "/gnu/store/"})
        if (path.startsWith(QLatin1String(folder))) return true;
    return false;
}

} // namespace

InstallKind installKindOf(const QString& path)
{
    const QFileInfo file(path);
    const QString canonical =
        file.canonicalFilePath().isEmpty() ? file.absoluteFilePath() : file.canonicalFilePath();
    if (underPackageManagerFolder(canonical)) return InstallKind::PackageManaged;
    const QFileInfo folder(QFileInfo(canonical).absolutePath());
    if (!file.exists() || !file.isWritable() || !folder.isWritable()) return InstallKind::PackageManaged;
    return InstallKind::UserFile;
}

base::Result<void> replaceExecutable(const QString& target, const VerifiedInstaller& installer)
{
    const QFileInfo info(target);
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty())
        return base::fail(QStringLiteral("the installed program %1 was not found").arg(target));
    // The new file is made beside the old one so that the final rename stays on one file system.
    QTemporaryFile staged(QFileInfo(canonical).absolutePath() + QStringLiteral("/.vellora-update-XXXXXX"));
    if (!staged.open())
        return base::fail(QStringLiteral("cannot write beside %1: %2").arg(canonical, staged.errorString()));
    if (staged.write(installer.bytes()) != installer.bytes().size() || !staged.flush())
        return base::fail(QStringLiteral("cannot write the new program: %1").arg(staged.errorString()));
#if defined(Q_OS_UNIX)
    if (::fsync(staged.handle()) != 0)
        return base::fail(QStringLiteral("cannot write the new program: %1")
                              .arg(QString::fromLocal8Bit(std::strerror(errno))));
#endif
    const QFile::Permissions executable = QFile::ExeOwner | QFile::ExeUser | QFile::ReadOwner |
                                          QFile::ReadUser | QFile::WriteOwner | QFile::WriteUser;
    if (!staged.setPermissions(QFile::permissions(canonical) | executable))
        return base::fail(
            QStringLiteral("cannot make the new program executable: %1").arg(staged.errorString()));
    staged.close();
    // rename() replaces the old file in one step: a reader sees the old program or the new one.
    if (std::rename(QFile::encodeName(staged.fileName()).constData(),
                    QFile::encodeName(canonical).constData()) != 0)
        return base::fail(QStringLiteral("cannot replace %1: %2")
                              .arg(canonical, QString::fromLocal8Bit(std::strerror(errno))));
    staged.setAutoRemove(false);
    return {};
}

#if defined(Q_OS_WIN)
base::Result<void> runInstaller(const VerifiedInstaller& installer)
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/vellora-setup-XXXXXX.exe"));
    file.setAutoRemove(false);
    if (!file.open() || file.write(installer.bytes()) != installer.bytes().size() || !file.flush())
        return base::fail(QStringLiteral("cannot write the installer: %1").arg(file.errorString()));
    const QString path = file.fileName();
    file.close();
    // The installer was verified above; it runs in passive mode and starts the new version when done.
    if (!QProcess::startDetached(path, {QStringLiteral("/P"), QStringLiteral("/R")}))
        return base::fail(QStringLiteral("cannot start the installer %1").arg(path));
    return {};
}
#endif

} // namespace host::update
