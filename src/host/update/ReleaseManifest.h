#pragma once
// The signed release manifest the updater reads:
//   { "version": "1.2.0", "notes": "...", "pub_date": "2025-01-31T12:00:00Z",
//     "platforms": { "linux-x86_64": { "url": "https://...", "signature": "<Base64 of the .minisig file>" } }
//     }
// A manifest for one platform only may carry `url` and `signature` at the top level instead.

#include "base/Result.h"

#include "host/update/SemVer.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace host::update {

// The updater's error texts (English, as the error output and the check dialog show them).
inline constexpr const char* ERROR_NO_ENDPOINTS = "Updater does not have any endpoints set.";
inline constexpr const char* ERROR_NO_RELEASE = "Could not fetch a valid release JSON from the remote";
inline constexpr const char* ERROR_INSECURE_ENDPOINT =
    "The configured updater endpoint must use a secure protocol like `https`.";
inline constexpr const char* ERROR_NO_URL = "the `url` field was not set on the updater response";
inline constexpr const char* ERROR_NO_SIGNATURE = "the `signature` field was not set on the updater response";
inline constexpr const char* ERROR_PUB_DATE = "invalid value for `pub_date`: ";
inline constexpr const char* ERROR_DOWNLOAD_STATUS = "Download request failed with status: ";

inline constexpr qint64 MAX_MANIFEST_BYTES = 1024 * 1024;
inline constexpr qsizetype MAX_SIGNATURE_TEXT_BYTES = 32 * 1024;

struct Release
{
    SemVer version;
    QString notes;
    std::optional<QDateTime> pubDate;
    QUrl url;                 // the installer (https)
    QByteArray signatureFile; // the installer's minisign signature file, decoded from Base64
};

// The platform keys this build looks for, most specific first ("linux-x86_64"; on Windows
// "windows-x86_64-nsis", then "windows-x86_64").
QStringList platformTargets();

// The release the manifest describes for the first of `targets` it names, or the error text.
base::Result<Release> parseManifest(const QByteArray& body, const QStringList& targets);

} // namespace host::update
