// The settings file as stored on disk, and every stored value through its key's check.
#include "FuzzSupport.h"
#include "ui/SettingsStore.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = fuzz::silenceLog();
    (void)quiet;
    // Every key whose stored value has a check; the same input goes through each of them.
    static const QStringView keys[] = {ui::KEY_LANG,
                                       ui::KEY_ONBOARDING_SEEN,
                                       ui::KEY_UPDATE_DISMISSED,
                                       ui::KEY_VR_HELP_SEEN,
                                       ui::KEY_VR_FB,
                                       ui::KEY_VR_VOLCANO,
                                       ui::KEY_VR_ENV,
                                       ui::KEY_VR_LAYOUT_OBSOLETE,
                                       ui::KEY_USAGE_COUNTER_URL};
    // The raw input is first tried as a stored value for each key, with no file involved.
    const QString value = QString::fromUtf8(fuzz::bytesOf(data, size));
    for (QStringView key : keys)
        ui::validateStoredValue(key, value);

    // Static, so one temporary folder serves every run; the truncating open below replaces the
    // previous input's file.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    {
        QFile file(path);
        // If the file cannot be written there is nothing to read back, so the run ends quietly.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(fuzz::copyOf(data, size));
    }
    ui::SettingsStore store = ui::SettingsStore::openFile(path);
    // Reading each key sends whatever the file held through that key's check.
    for (QStringView key : keys)
        store.read(key);
    return 0;
}
