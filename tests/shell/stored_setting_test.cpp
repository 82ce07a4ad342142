// A setting is written only when it changes: an unchanged value leaves the settings file as it
// is (no rewrite, no new file in its place), also when the value was read back from the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QSettings>
#include <QVariant>

#include "StoredSetting.h"

namespace {

// The file's inode and modification time: a rewrite through a new file and a rename, or in
// place, changes them.
QString fileIdentity(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return QString();
    return QStringLiteral("%1/%2.%3")
        .arg(info.st_ino)
        .arg(info.st_mtim.tv_sec)
        .arg(info.st_mtim.tv_nsec);
}

struct StoreCase {
    const char* name;
    QVariant stored;  // invalid: the key is missing
    QVariant value;
    bool rewritten;
};

}  // namespace

TEST(StoredSetting, WritesAValueOnlyWhenTheFileDoesNotHoldItAlready) {
    const StoreCase cases[] = {
        {"missing key", QVariant(), QVariant(0), true},
        {"same number", QVariant(3), QVariant(3), false},
        {"other number", QVariant(3), QVariant(4), true},
        {"same truth value", QVariant(true), QVariant(true), false},
        {"other truth value", QVariant(true), QVariant(false), true},
        {"same text", QVariant(QStringLiteral("Sky")), QVariant(QStringLiteral("Sky")), false},
        {"other text", QVariant(QStringLiteral("Sky")), QVariant(QStringLiteral("sky")), true},
        {"empty text over a missing key", QVariant(), QVariant(QString()), true},
        {"number over its text", QVariant(QStringLiteral("7")), QVariant(7), false},
        {"same bytes (not a plain value)", QVariant(QByteArray("ab")), QVariant(QByteArray("ab")),
         true},
    };
    const QString key = QStringLiteral("StoredSettingTest/value");
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QSettings settings;
            settings.remove(key);
            settings.setValue(QStringLiteral("StoredSettingTest/other"), 1);
            if (c.stored.isValid()) settings.setValue(key, c.stored);
        }
        // Read back from the file by a new settings object, as at a start.
        QSettings settings;
        const QString before = fileIdentity(settings.fileName());
        ASSERT_FALSE(before.isEmpty());
        storeSetting(settings, key, c.value);
        settings.sync();
        EXPECT_EQ(fileIdentity(settings.fileName()) != before, c.rewritten);
        EXPECT_EQ(QSettings().value(key).toString(), c.value.toString());
    }
}
