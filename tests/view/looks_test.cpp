// The look groups of a folder and the tree drop-down.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include "LookGroup.h"
#include "TreeComboBox.h"

TEST(LookGroup, ListsTheFoldersTableFilesInNameOrderWithPathGuids) {
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("sky/blue"));
    // The files are made out of order, with one extension in capitals and one that is no table, so
    // sorting, case-blind matching and filtering are all put to use.
    for (const char* name : {"b.cube", "a.3dl", "notes.txt", "C.CUBE"}) {
        QFile file(root.filePath(QStringLiteral("sky/blue/") + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const LookGroup group(root.path(), QStringLiteral("sky/blue"));
    const QList<Look*> looks = group.looks();
    ASSERT_EQ(looks.size(), 3);
    // Names lose their extension and sort by character code, capitals first. An order blind to
    // case would put C last.
    EXPECT_EQ(looks[0]->name(), QStringLiteral("C"));
    EXPECT_EQ(looks[1]->name(), QStringLiteral("a"));
    EXPECT_EQ(looks[2]->name(), QStringLiteral("b"));
    // The hash is over the path relative to the root, folder included, so it does not depend on
    // where the temporary folder lies. MD5 has 16 bytes, hence 32 hex digits.
    EXPECT_EQ(looks[2]->guid(), QString::fromLatin1(QCryptographicHash::hash(
                                    "sky/blue/b.cube", QCryptographicHash::Md5).toHex()));
    EXPECT_EQ(looks[2]->guid().size(), 32);
    EXPECT_EQ(group.name(), QStringLiteral("blue"));
    EXPECT_TRUE(LookGroup(root.path(), QStringLiteral("missing")).looks().isEmpty());
}

TEST(Look, NamesFallBackToTheUsersThenEnglishThenTheFirst) {
    const QMap<QString, QString> all{{"de", "Himmel"}, {"en", "Sky"}, {"user", "Mine"}};
    EXPECT_EQ(Look("x", all).name("de"), QStringLiteral("Himmel"));
    EXPECT_EQ(Look("x", all).name("fr"), QStringLiteral("Mine"));
    EXPECT_EQ(Look("x", {{"de", "Himmel"}, {"en", "Sky"}}).name("fr"), QStringLiteral("Sky"));
    // With neither a user nor an English name the first entry counts. QMap keeps its keys sorted,
    // so that is "de" before "ja", whatever the order of insertion.
    EXPECT_EQ(Look("x", {{"de", "Himmel"}, {"ja", "Sora"}}).name("fr"), QStringLiteral("Himmel"));
    EXPECT_EQ(Look("x", {}).name("fr"), QString());
}

TEST(TreeComboBox, FindsLooksUnderTheirGroupsAndSelectsThem) {
    TreeComboBox combo;
    auto* model = new QStandardItemModel(&combo);
    for (const char* groupName : {"Sky", "Foliage"}) {
        auto* group = new QStandardItem(QString::fromLatin1(groupName));
        for (int i = 0; i < 3; ++i) {
            auto* look = new QStandardItem(QStringLiteral("%1 %2").arg(groupName).arg(i));
            // The searched value differs from the shown text, "Foliage-2" against "Foliage 2", so
            // a hit proves that the role was used.
            look->setData(QStringLiteral("%1-%2").arg(groupName).arg(i), Qt::UserRole + 1);
            group->appendRow(look);
        }
        model->appendRow(group);
    }
    combo.setModel(model);
    EXPECT_FALSE(combo.findIndex("Foliage-2", Qt::UserRole + 1).isValid())
        << "a flat search stays at the top level";
    const QModelIndex found =
        combo.findIndex("Foliage-2", Qt::UserRole + 1, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_TRUE(found.isValid());
    combo.selectIndex(found);
    EXPECT_EQ(combo.currentText(), QStringLiteral("Foliage 2"));
    // A combo box lists the children of one parent only, so selecting a look has to make its group
    // the root.
    EXPECT_EQ(combo.rootModelIndex(), found.parent());
    EXPECT_FALSE(combo.findIndex("nothing", Qt::UserRole + 1, Qt::MatchRecursive).isValid());
}
