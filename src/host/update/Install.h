#pragma once
// Putting a verified release in place.
//
// Linux: the application is one executable file. When the user installed it (a file the user
// owns, outside the package manager's folders) the new build is downloaded beside it, verified,
// and replaces it in one atomic rename, and the caller restarts it. A program installed by the system's
// package manager is never touched: it is updated through the package manager.
//
// Windows: the release is the signed installer. It is downloaded into the temporary folder and
// started (`runInstaller`); it replaces the program and the application quits so that it can.
// (Built and tested only on Windows.)

#include "base/Result.h"

#include "host/update/UpdateService.h"

#include <QString>

#include <optional>

namespace host::update {

enum class InstallKind { UserFile, PackageManaged };

// How the executable at `path` was installed, from where it lies and whether it can be replaced.
InstallKind installKindOf(const QString& path);

// Where the release for the program at `executablePath` is downloaded to (beside it): on Linux
// the program itself, the file the new build replaces; on Windows a new installer file in the
// temporary folder.
QString installerDestination(const QString& executablePath);

// Replaces the file at `target` with the verified file downloaded for it, keeping its
// permissions (and making it executable). On failure the reason, and `target` is as it was.
base::Result<void> replaceExecutable(const QString& target, VerifiedInstaller installer);

#if defined(Q_OS_WIN)
// Puts the installer at its destination and starts it without waiting.
base::Result<void> runInstaller(VerifiedInstaller installer);
#endif

} // namespace host::update
