// The persistent store: which stored values are accepted, and a store that cannot be used
// behaving as an empty one.
#include "QtPrint.h"
#include "ui/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using ui::SettingsStore;
using ui::validateStoredValue;

namespace {

struct StoredCase
{
    const char* key;
    const char* value;
    bool accepted;
};

const StoredCase STORED_CASES[] = {
    {"quakeLang", "fr", true},
    {"quakeLang", "zh", true},
    {"quakeLang", "de", false}, // a language without a table
    {"quakeLang", "FR", false},
    {"quakeLang", "", false},
    {"quakeLang", "fr\n", false},
    {"vellora_onboarding_seen_v1", "1", true},
    {"vellora_onboarding_seen_v1", "true", false},
    {"updateDismissed", "1.4.2", true},
    {"updateDismissed", "2", true},
    {"updateDismissed", "1.4.x", false},
    {"updateDismissed", "../../etc", false},
    {"vlr_vr_help_seen", "1", true},
    {"vlr_vr_fb", "1", true},
    {"vlr_vr_fb", "1.25", true},
    {"vlr_vr_fb", "0", false},
    {"vlr_vr_fb", "2", false},
    {"vlr_vr_fb", "sharp", false},
    {"vlr_vr_volcano2", "1", true},
    {"vlr_vr_env", "room", true},
    {"vlr_vr_env", "garden", false},
    {"someOtherKey", "1", false}, // nothing else is stored
};

} // namespace

TEST(SettingsStore, AcceptsOnlyValuesInTheirKeysRange)
{
    for (const StoredCase& c : STORED_CASES) {
        const auto v = validateStoredValue(QString::fromLatin1(c.key), QString::fromUtf8(c.value));
        EXPECT_EQ(v.has_value(), c.accepted) << c.key << "=" << c.value;
    }
    EXPECT_FALSE(validateStoredValue(ui::KEY_LANG, QString(100, u'a')));
}

TEST(SettingsStore, WritesAndReadsBackAcrossInstances)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("store.ini");
    {
        SettingsStore store = SettingsStore::openFile(path);
        EXPECT_TRUE(store.write(ui::KEY_LANG, "pt"));
        EXPECT_FALSE(store.write(ui::KEY_LANG, "xx"));
    }
    SettingsStore again = SettingsStore::openFile(path);
    EXPECT_EQ(again.read(ui::KEY_LANG), std::optional<QString>("pt"));
}

TEST(SettingsStore, ValueOutOfRangeOrOfWrongShapeReadsAsAbsent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("store.ini");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\nquakeLang=klingon\nupdateDismissed=1, 2, 3\nvellora_onboarding_seen_v1=1\n");
    file.close();

    SettingsStore store = SettingsStore::openFile(path);
    EXPECT_FALSE(store.read(ui::KEY_LANG));
    EXPECT_FALSE(store.read(ui::KEY_UPDATE_DISMISSED)); // read back as a list, not a text
    EXPECT_EQ(store.read(ui::KEY_ONBOARDING_SEEN), std::optional<QString>("1"));
}

TEST(SettingsStore, StoreThatCannotBeUsedBehavesAsEmpty)
{
    QTemporaryDir dir;
    // The store's folder is a regular file, so nothing can be written there.
    const QString blocker = dir.filePath("blocker");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    SettingsStore refusing = SettingsStore::openFile(blocker + "/store.ini");
    EXPECT_FALSE(refusing.write(ui::KEY_LANG, "fr"));
    EXPECT_FALSE(refusing.read(ui::KEY_LANG));

    SettingsStore none;
    EXPECT_FALSE(none.write(ui::KEY_LANG, "fr"));
    EXPECT_FALSE(none.read(ui::KEY_LANG));
}

TEST(SettingsStore, AnUnreadableFileIsMovedAsideAndTheStoreStartsAgain)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("store.ini");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General\nquakeLang=fr\n"); // the section never closes
    file.close();

    {
        SettingsStore store = SettingsStore::openFile(path);
        EXPECT_FALSE(store.read(ui::KEY_LANG));
        EXPECT_TRUE(store.write(ui::KEY_LANG, "es")) << "later writes are kept again";
    }
    EXPECT_EQ(SettingsStore::openFile(path).read(ui::KEY_LANG), std::optional<QString>("es"));
    const QStringList aside = QDir(dir.path()).entryList({"store.ini.unreadable-*"});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(dir.filePath(aside[0]));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("[General\nquakeLang=fr\n")) << "the user's file is kept as it was";
}
