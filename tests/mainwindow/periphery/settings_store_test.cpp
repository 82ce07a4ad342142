// Last-used value lists: the numbered keys written, the order read back, and what a shorter
// or holed list leaves behind.
#include <gtest/gtest.h>

#include <QSettings>
#include <QStringList>

#include "SettingsStore.h"

namespace {

// A null string becomes an invalid QVariant, which is how the tests express a hole in a list. An
// empty but non-null string would stay a real value.
QList<QVariant> texts(const QStringList& values) {
    QList<QVariant> list;
    for (const QString& v : values) list.append(v.isNull() ? QVariant() : QVariant(v));
    return list;
}

QStringList asTexts(const QList<QVariant>& values) {
    QStringList list;
    for (const QVariant& v : values) list.append(v.toString());
    return list;
}

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { QSettings().clear(); }
    static QVariant stored(const QString& key) { return QSettings().value(key); }
};

// The key is the list name, a dash and the distance from the newest value: of three values, "a" is
// two steps back and lands in "folders-2".
TEST_F(SettingsStoreTest, WritesNewestAtIndexZeroAndReadsBackOldestFirst) {
    SettingsStore::saveLast(10, texts({"a", "b", "c"}), "folders");
    EXPECT_EQ(stored("folders-0").toString(), "c");
    EXPECT_EQ(stored("folders-1").toString(), "b");
    EXPECT_EQ(stored("folders-2").toString(), "a");
    EXPECT_FALSE(stored("folders-3").isValid());
    EXPECT_EQ(asTexts(SettingsStore::readLast(10, "folders")), QStringList({"a", "b", "c"}));
}

// Of twelve values the first two are dropped: v12 goes to index 0 and v3 to index 9, so the list
// read back equals twelve.mid(2).
TEST_F(SettingsStoreTest, KeepsOnlyTheLastN) {
    QStringList twelve;
    for (int i = 1; i <= 12; ++i) twelve << QString("v%1").arg(i);
    SettingsStore::saveLast(10, texts(twelve), "list");
    EXPECT_EQ(stored("list-0").toString(), "v12");
    EXPECT_EQ(stored("list-9").toString(), "v3");
    EXPECT_FALSE(stored("list-10").isValid());
    EXPECT_EQ(asTexts(SettingsStore::readLast(10, "list")), twelve.mid(2));
    // Reading fewer than were stored gives the newest ones.
    EXPECT_EQ(asTexts(SettingsStore::readLast(2, "list")), QStringList({"v11", "v12"}));
}

// The first save puts "1" at index 4 and "2" at index 3. The second writes indexes 2 to 0 only and
// removes nothing, so reading from the highest index down mixes old and new values.
TEST_F(SettingsStoreTest, AShorterListLeavesTheHigherIndexes) {
    SettingsStore::saveLast(10, texts({"1", "2", "3", "4", "5"}), "list");
    SettingsStore::saveLast(10, texts({"x", "y", "z"}), "list");
    // Indexes 4 and 3 still hold "1" and "2"; 2..0 the new ones.
    EXPECT_EQ(asTexts(SettingsStore::readLast(10, "list")), QStringList({"1", "2", "x", "y", "z"}));
}

// The hole sits at index 1, so "p" still goes to index 2 instead of moving down, and index 1 keeps
// "b" from the first save.
TEST_F(SettingsStoreTest, ANullValueUsesItsIndexAndKeepsTheOldValue) {
    SettingsStore::saveLast(10, texts({"a", "b", "c"}), "list");
    SettingsStore::saveLast(10, texts({"p", QString(), "r"}), "list");
    EXPECT_EQ(stored("list-0").toString(), "r");
    EXPECT_EQ(stored("list-1").toString(), "b");
    EXPECT_EQ(stored("list-2").toString(), "p");
}

// Saving an empty list does not clear the stored one, and an unknown name reads as an empty list.
TEST_F(SettingsStoreTest, EmptyOrUnknownListsChangeAndGiveNothing) {
    SettingsStore::saveLast(10, texts({"a"}), "list");
    SettingsStore::saveLast(10, {}, "list");
    EXPECT_EQ(stored("list-0").toString(), "a");
    EXPECT_TRUE(SettingsStore::readLast(10, "never").isEmpty());
}

// If name and index were filled in by chained arg calls, the name's own "%2" would be replaced
// too, and index 0 would give "odd0name-0".
TEST_F(SettingsStoreTest, ListNamesAreTakenLiterally) {
    // A name holding a placeholder of its own must not swallow the index.
    SettingsStore::saveLast(10, texts({"a"}), "odd%2name");
    EXPECT_EQ(stored("odd%2name-0").toString(), "a");
    EXPECT_EQ(asTexts(SettingsStore::readLast(10, "odd%2name")), QStringList({"a"}));
}

}  // namespace
