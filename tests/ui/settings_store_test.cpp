// The persistent store: which stored values are accepted, and a store that cannot be used
// behaving as an empty one.
#include "QtPrint.h"
#include "ui/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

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
    int told = 0;
    refusing.setUnwritableHandler([&told] { ++told; });
    EXPECT_FALSE(refusing.write(ui::KEY_LANG, "xx"));
    EXPECT_EQ(told, 0) << "a refused value says nothing of the store";
    EXPECT_FALSE(refusing.write(ui::KEY_LANG, "fr"));
    EXPECT_FALSE(refusing.read(ui::KEY_LANG));
    EXPECT_FALSE(refusing.write(ui::KEY_LANG, "tr"));
    EXPECT_EQ(told, 1) << "the user hears of it once";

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

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What QSettings's own INI reader makes of a stored text, through the key's check (the store's
// answer before it read values as text only). A file it cannot read at all is an empty store; of
// one with stray lines it reads every key there is.
std::optional<QString> readByQSettings(const QString& path, QStringView key)
{
    const QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) return std::nullopt;
    const QVariant v = settings.value(key.toString());
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    return validateStoredValue(key, v.toString());
}

} // namespace

// Every file QSettings writes or a person edits reads as it did: quoting, escapes, comments, lists,
// sections and blank space give the same text as QSettings's own reader gives. (Each file is read
// by one reader only: QSettings shares what it read of a file between its objects.)
TEST(SettingsStore, ReadsTextAsQSettingsWritesIt)
{
    struct Case
    {
        const char* file;
        QStringView key;
        const char* expected; // nullptr: absent
    };
    const Case cases[] = {
        {"[General]\nquakeLang=fr\n", ui::KEY_LANG, "fr"},
        {"[General]\r\nquakeLang=fr\r\n", ui::KEY_LANG, "fr"},
        {"\xef\xbb\xbf[General]\nquakeLang=fr\n", ui::KEY_LANG, "fr"}, // the mark makes a stray line
        {"quakeLang=fr\n", ui::KEY_LANG, "fr"},                        // no section heading
        {"[General]\nstray line\nquakeLang=fr\n", ui::KEY_LANG, "fr"},
        {"[General\nquakeLang=fr\n", ui::KEY_LANG, nullptr}, // a section that never closes
        {"[general]\nquakeLang=fr\n", ui::KEY_LANG, "fr"},
        {"[General]\n  quakeLang  =  fr  \n", ui::KEY_LANG, "fr"},
        {"[General]\nquakeLang=\"fr\"\n", ui::KEY_LANG, "fr"},
        {"[General]\nquakeLang=\" fr\"\n", ui::KEY_LANG, nullptr},
        {"[General]\nquakeLang=\\x66r\n", ui::KEY_LANG, "fr"},
        {"[General]\nquakeLang=\\146r\n", ui::KEY_LANG, "fr"},
        {"[General]\nquakeLang=f\\\nr\n", ui::KEY_LANG, "fr"}, // carried over the line break
        {"[General]\nquakeLang=fr ; the language\n", ui::KEY_LANG, "fr"},
        {"; written by hand\n[General]\nquakeLang=fr\n", ui::KEY_LANG, "fr"},
        {"[General]\nquakeLang=fr\nquakeLang=es\n", ui::KEY_LANG, "es"},
        {"[General]\nquakeLang=fr, es\n", ui::KEY_LANG, nullptr}, // a list
        {"[General]\nquakeLang=\"fr, es\"\n", ui::KEY_LANG, nullptr},
        {"[General]\nquakeLang=@String(fr)\n", ui::KEY_LANG, "fr"},
        {"[General]\nquakeLang=@@fr\n", ui::KEY_LANG, nullptr},
        {"[General]\nquakeLang=@ByteArray(fr)\n", ui::KEY_LANG, nullptr},
        {"[other]\nquakeLang=fr\n", ui::KEY_LANG, nullptr},
        {"[%General]\nquakeLang=fr\n", ui::KEY_LANG, nullptr},
        {"[General]\nquakeLan%67=fr\n", ui::KEY_LANG, "fr"},
        {"[General]\nvlr_vr_fb=1.25\nvlr_vr_env=dim\n", ui::KEY_VR_FB, "1.25"},
        {"[General]\nusageCounterUrl=\"https://collector.example/count?a=1;b=2,3\"\n",
         ui::KEY_USAGE_COUNTER_URL, "https://collector.example/count?a=1;b=2,3"},
        {"[General]\nusageCounterUrl=\" https://collector.example/\"\n", ui::KEY_USAGE_COUNTER_URL,
         " https://collector.example/"},
        {"[General]\nusageCounterUrl=https://collector.example/caf\xc3\xa9\n", ui::KEY_USAGE_COUNTER_URL,
         "https://collector.example/caf\xc3\xa9"},
        {"[General]\nusageCounterUrl=\"https://collector.example/\\\"q\\\"\"\n", ui::KEY_USAGE_COUNTER_URL,
         nullptr},
        {"[General]\nusageCounterUrl=https://collector.example/a\\tb\n", ui::KEY_USAGE_COUNTER_URL, nullptr},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Case& c : cases) {
        const QString storePath = dir.filePath(QStringLiteral("store%1.ini").arg(n));
        const QString qtPath = dir.filePath(QStringLiteral("qt%1.ini").arg(n++));
        writeFile(storePath, c.file);
        writeFile(qtPath, c.file);
        const auto read = SettingsStore::openFile(storePath).read(c.key);
        const auto expected =
            c.expected ? std::optional<QString>(QString::fromUtf8(c.expected)) : std::nullopt;
        EXPECT_EQ(read, expected) << c.file;
        EXPECT_EQ(read, readByQSettings(qtPath, c.key)) << "QSettings reads " << c.file << " otherwise";
    }
}

// Files mangled at random (without '@', so QSettings's reader rebuilds nothing) read as QSettings
// reads them, key by key.
TEST(SettingsStore, MangledFilesReadAsQSettingsReadsThem)
{
    const QByteArray seed =
        "[General]\nquakeLang=tr\nvellora_onboarding_seen_v1=1\nupdateDismissed=1.2.0\n"
        "vlr_vr_fb=1.25\nvlr_vr_env=\"dim\"\nusageCounterUrl=\"https://c.example/n?a=1;b=2\"\n"
        "\n[other]\nkey=value\n";
    const QStringView keys[] = {ui::KEY_LANG,  ui::KEY_ONBOARDING_SEEN, ui::KEY_UPDATE_DISMISSED,
                                ui::KEY_VR_FB, ui::KEY_VR_ENV,          ui::KEY_USAGE_COUNTER_URL};
    const char alphabet[] = "[]=;,\"\\ \t\r\nx0123456789.abcdefn%U/\xc3\xa9";
    std::mt19937 rng(20240310);
    QTemporaryDir dir;
    for (int round = 0; round < 400; ++round) {
        QByteArray file = seed;
        const int edits = 1 + int(rng() % 6);
        for (int e = 0; e < edits && !file.isEmpty(); ++e) {
            const qsizetype at = qsizetype(rng() % quint32(file.size()));
            switch (rng() % 3) {
            case 0:
                file[at] = alphabet[rng() % (sizeof alphabet - 1)];
                break;
            case 1:
                file.remove(at, 1 + qsizetype(rng() % 8));
                break;
            case 2:
                file.insert(at, alphabet[rng() % (sizeof alphabet - 1)]);
                break;
            }
        }
        const QString storePath = dir.filePath(QStringLiteral("store%1.ini").arg(round));
        const QString qtPath = dir.filePath(QStringLiteral("qt%1.ini").arg(round));
        writeFile(storePath, file);
        writeFile(qtPath, file);
        const QSettings qt(qtPath, QSettings::IniFormat);
        const bool qtReadable = qt.status() == QSettings::NoError;
        const SettingsStore store = SettingsStore::openFile(storePath);
        for (QStringView key : keys) {
            const auto fromQt = qtReadable ? readByQSettings(qtPath, key) : std::nullopt;
            ASSERT_EQ(store.read(key), fromQt) << key.toString().toStdString() << " in\n"
                                               << file.toStdString();
        }
    }
}

// Values written by QSettings (every build so far) read back the same, and what the store writes
// reads back the same through QSettings (an earlier build of the program).
TEST(SettingsStore, ValuesRoundTripWithQSettingsBothWays)
{
    const std::pair<QStringView, QString> values[] = {
        {ui::KEY_LANG, "tr"},
        {ui::KEY_ONBOARDING_SEEN, "1"},
        {ui::KEY_UPDATE_DISMISSED, "1.4.2"},
        {ui::KEY_VR_FB, "1.25"},
        {ui::KEY_VR_ENV, "space"},
        {ui::KEY_VR_VOLCANO, "0"},
        {ui::KEY_USAGE_COUNTER_URL, "https://collector.example/count?a=1;b=2,c=3"},
        {ui::KEY_USAGE_COUNTER_URL, " https://collector.example/x "},
        {ui::KEY_USAGE_COUNTER_URL, QString::fromUtf8("https://collector.example/caf\xc3\xa9/\xe5\x8c\x97")},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const auto& [key, value] : values) {
        ASSERT_TRUE(validateStoredValue(key, value)) << value.toStdString();
        const QString byQt = dir.filePath(QStringLiteral("qt%1.ini").arg(n));
        const QString byStore = dir.filePath(QStringLiteral("store%1.ini").arg(n++));
        {
            QSettings settings(byQt, QSettings::IniFormat);
            settings.setValue(key.toString(), value);
        }
        EXPECT_EQ(SettingsStore::openFile(byQt).read(key), value) << fileBytes(byQt).toStdString();
        {
            SettingsStore store = SettingsStore::openFile(byStore);
            ASSERT_TRUE(store.write(key, value));
        }
        EXPECT_EQ(readByQSettings(byStore, key), value) << fileBytes(byStore).toStdString();
        EXPECT_EQ(fileBytes(byStore), fileBytes(byQt)) << "written as QSettings writes it";
    }
}

// A value in one of QSettings's typed forms is never rebuilt: even one QSettings would rebuild as
// a text reads as absent, the other keys read, and a write keeps the line as it was.
TEST(SettingsStore, TypedValuesAreNeitherRebuiltNorLost)
{
    // A QString "fr" in QDataStream form, as QSettings writes a @Variant.
    const QByteArray variant = "@Variant(\\0\\0\\0\\n\\0\\0\\0\\x4\\0\\x66\\0r)";
    const QByteArray file =
        "[General]\nquakeLang=" + variant + "\nupdateDismissed=1.2.0\n\n[window]\nsize=@Size(640 480)\n";
    QTemporaryDir dir;
    const QString qtPath = dir.filePath("qt.ini");
    writeFile(qtPath, file);
    ASSERT_EQ(readByQSettings(qtPath, ui::KEY_LANG), std::optional<QString>("fr"))
        << "QSettings rebuilds the value and takes it for text";

    const QString path = dir.filePath("store.ini");
    writeFile(path, file);
    {
        SettingsStore store = SettingsStore::openFile(path);
        EXPECT_FALSE(store.read(ui::KEY_LANG));
        EXPECT_EQ(store.read(ui::KEY_UPDATE_DISMISSED), std::optional<QString>("1.2.0"));
        ASSERT_TRUE(store.write(ui::KEY_ONBOARDING_SEEN, "1"));
    }
    const QByteArray written = fileBytes(path);
    EXPECT_TRUE(written.contains("\nquakeLang=" + variant + "\n")) << written.toStdString();
    EXPECT_TRUE(written.contains("[window]\nsize=@Size(640 480)\n")) << written.toStdString();
    const SettingsStore again = SettingsStore::openFile(path);
    EXPECT_EQ(again.read(ui::KEY_ONBOARDING_SEEN), std::optional<QString>("1"));
    EXPECT_FALSE(again.read(ui::KEY_LANG));

    // Writing the key replaces its typed value with text.
    {
        SettingsStore store = SettingsStore::openFile(path);
        ASSERT_TRUE(store.write(ui::KEY_LANG, "es"));
    }
    EXPECT_EQ(SettingsStore::openFile(path).read(ui::KEY_LANG), std::optional<QString>("es"));
    EXPECT_FALSE(fileBytes(path).contains("@Variant"));
}

// The user's store is the file every earlier build used.
TEST(SettingsStore, TheUsersStoreIsWhereItWas)
{
    QCoreApplication::setOrganizationName("VelloraStoreTest");
    QCoreApplication::setApplicationName("VelloraStoreTest");
    const QSettings ini(QSettings::IniFormat, QSettings::UserScope, "VelloraStoreTest", "VelloraStoreTest");
    EXPECT_EQ(SettingsStore::openDefault().fileName(), ini.fileName());
    EXPECT_TRUE(SettingsStore().fileName().isEmpty());
}
