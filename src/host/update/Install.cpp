/*
 * Decides how the running executable may be updated and puts a verified release in place.
 * installKindOf resolves the path and classes it as package-managed by its folder, or because it
 * is missing or the file or its folder cannot be written. installerDestination names the download
 * target: on Linux the resolved executable itself, on Windows a per-process installer name in the
 * temporary folder. replaceExecutable accepts the verified file only if its destination resolves
 * to the same file as the target, then lets it put itself in place; runInstaller places the
 * installer and starts it without waiting.
 */
#include "host/update/Install.h"

#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_WIN)
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#endif

namespace host::update {

namespace {

// Folders whose programs belong to the system's package manager (and /usr/local, which does not).
bool underPackageManagerFolder(const QString& path)
{
    // Checked first because "/usr/local/" also begins with "/usr/" and would otherwise count as
    // package-managed.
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
    // canonicalFilePath is empty for a path that does not exist, so the absolute path is used and
    // the folder checks below still have a path to test.
    const QString canonical =
        file.canonicalFilePath().isEmpty() ? file.absoluteFilePath() : file.canonicalFilePath();
    if (underPackageManagerFolder(canonical)) return InstallKind::PackageManaged;
    const QFileInfo folder(QFileInfo(canonical).absolutePath());
    // A missing file, or one that it or its folder does not let the user write, cannot be replaced
    // by a rename, so it is treated as package-managed and left alone.
    if (!file.exists() || !file.isWritable() || !folder.isWritable()) return InstallKind::PackageManaged;
    return InstallKind::UserFile;
}

QString installerDestination(const QString& executablePath)
{
#if defined(Q_OS_WIN)
    Q_UNUSED(executablePath);
    // The process id in the name keeps two running processes from writing to the same installer
    // file.
    return QDir::tempPath() + QStringLiteral("/vellora-setup-%1.exe").arg(QCoreApplication::applicationPid());
#else
    // A link to the program is followed: the rename replaces the file itself, on its file system.
    const QFileInfo info(executablePath);
    const QString canonical = info.canonicalFilePath();
    // Resolved the same way as in installKindOf.
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
#endif
}

base::Result<void> replaceExecutable(const QString& target, VerifiedInstaller installer)
{
    const QFileInfo info(target);
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty())
        return base::fail(QStringLiteral("the installed program %1 was not found").arg(target));
    // Resolved paths are compared, so a link to the program and the program itself match, while a
    // file downloaded for any other program is refused before anything is written.
    if (QFileInfo(installer.destination()).canonicalFilePath() != canonical)
        return base::fail(QStringLiteral("the new program was downloaded for %1, not for %2")
                              .arg(installer.destination(), canonical));
    // These bits are ORed into the file's current permissions, so none is taken away and the owner
    // and user can always read, write and run the new file.
    const QFile::Permissions executable = QFile::ExeOwner | QFile::ExeUser | QFile::ReadOwner |
                                          QFile::ReadUser | QFile::WriteOwner | QFile::WriteUser;
    if (auto placed = installer.putInPlace(QFile::permissions(canonical) | executable); !placed)
        return base::fail(QStringLiteral("cannot put the new program in place: ") + placed.error());
    return {};
}

#if defined(Q_OS_WIN)
base::Result<void> runInstaller(VerifiedInstaller installer)
{
    const QString path = installer.destination();
    // Only the owner gets read, write and execute on the installer.
    if (auto placed = installer.putInPlace(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); !placed)
        return base::fail(QStringLiteral("cannot write the installer: ") + placed.error());
    // The installer was verified above; it runs in passive mode and starts the new version when done.
    if (!QProcess::startDetached(path, {QStringLiteral("/P"), QStringLiteral("/R")}))
        return base::fail(QStringLiteral("cannot start the installer %1").arg(path));
    return {};
}
#endif

} // namespace host::update
