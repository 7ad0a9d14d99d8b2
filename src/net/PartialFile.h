#pragma once
// A file being written under a unique hidden name beside the file it is to become, removed when
// destroyed unless commit() has put it in place. A download that fails, is cancelled or is
// abandoned leaves nothing behind, and the final rename stays on one file system, so the
// destination is replaced in one step: a reader sees the old file or the whole new one. Where the
// system allows (Linux, O_TMPFILE) the file has no name at all until path() or commit() asks for
// one, so that not even a crash leaves it behind.
//
//   auto made = net::PartialFile::create(destination);  // or the reason it could not be made
//   PartialFile& file = *made;
//   file.file().write(...);
//   if (auto done = file.commit(permissions); !done) ... // else `destination` is the new file

#include "base/Result.h"

#include <QFile>
#include <QString>

#include <memory>

class QTemporaryFile;

namespace net {

class PartialFile
{
  public:
    // A new empty file beside `destination`, open for reading and writing, readable by its owner
    // only; the reason when none can be made there.
    static base::Result<PartialFile> create(const QString& destination);

    PartialFile(PartialFile&&) noexcept;
    PartialFile& operator=(PartialFile&&) noexcept;
    ~PartialFile();

    const QString& destination() const { return m_destination; }
    QString path() const;
    QFile& file();

    // Writes the file through to the disk, gives it `permissions` and renames it onto its
    // destination (replacing what was there). On failure the reason, and the destination is as
    // it was.
    base::Result<void> commit(QFile::Permissions permissions);

  private:
    PartialFile(std::unique_ptr<QTemporaryFile> file, QString destination);

    std::unique_ptr<QTemporaryFile> m_file; // null once committed or moved from
    QString m_destination;
};

} // namespace net
