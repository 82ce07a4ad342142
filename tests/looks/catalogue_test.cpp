// Looks, groups and catalogues: names, guids, the "localize.xml" reader and writer, and the
// folder loader over a fixture tree.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <set>

#include "Environment.h"
#include "LookDirectoryLoader.h"
#include "LookFile.h"
#include "LookGroup.h"
#include "LutCatalogue.h"
#include "looks_support.h"

using looks_test::read;
using looks_test::write;

namespace {

QString md5Of(const char* text) {
    return calculateGuid(QString::fromUtf8(text));
}

// Reads a catalogue document placed in root/Output/Film.
struct Catalogue {
    // The catalogue lies two folders below the root with one table, a.cube, beside it. A look that
    // names a.cube therefore gets a guid, hashed from "Output/Film/a.cube", and one that names
    // another file does not. The temporary folder is not part of the hashed text, so two Catalogue
    // objects give equal guids.
    explicit Catalogue(const QByteArray& xml) {
        write(dir.path(), "Output/Film/localize.xml", xml);
        write(dir.path(), "Output/Film/a.cube");
        file.reset(LookFile::fromFile(dir.filePath("Output/Film/localize.xml"), dir.path(), ""));
        // The fixture takes over the groups, so LookFile must not delete them itself. The members
        // are destroyed in reverse order: the groups first, then the file, then the folder.
        for (LookGroup* group : file->groups()) owned.emplace_back(group);
    }
    QTemporaryDir dir;
    std::unique_ptr<LookFile> file;
    std::vector<std::unique_ptr<LookGroup>> owned;
};

}  // namespace

TEST(Look, NameLookUpPrefersTheInterfaceLanguageThenUserThenEnglishThenTheSmallestKey) {
    struct Case {
        const char* ui;
        QMap<QString, QString> names;
        const char* expected;
    } cases[] = {
        {"fr", {{"de", "D"}, {"en", "E"}, {"user", "U"}}, "U"},
        {"fr", {{"de", "D"}, {"en", "E"}}, "E"},
        {"fr", {{"it", "I"}, {"de", "D"}}, "D"},
        {"fr", {}, ""},
        {"de", {{"de", "D"}, {"user", "U"}}, "D"},
    };
    for (const Case& c : cases) {
        // The locale is shared by the whole process, which is why the test sets it back to English
        // at the end.
        Environment::setLocale(QString::fromLatin1(c.ui));
        Look look;
        look.setNames(c.names);
        EXPECT_EQ(look.name(), QString::fromUtf8(c.expected)) << c.ui << " " << c.expected;
        // Asking for a language by name has to follow the same fallback as name() does for the
        // interface language. With "fr" and the keys "it" and "de", neither "fr", "user" nor "en"
        // is there, so "de" wins as the smallest key.
        EXPECT_EQ(look.name(QString::fromLatin1(c.ui)), QString::fromUtf8(c.expected));
        LookGroup group;
        for (auto it = c.names.begin(); it != c.names.end(); ++it)
            group.setName(it.value(), it.key());
        EXPECT_EQ(group.name(), QString::fromUtf8(c.expected));
    }
    Environment::setLocale(QStringLiteral("en"));
}

TEST(Look, FolderLooksAreNamedAfterTheFileAndHashThePrefixedRelativePath) {
    // The suffix is recognised and cut whatever its case, but the hash keeps the file name as it
    // is written, so renaming Warm.CUBE to Warm.cube would change the guid.
    std::unique_ptr<Look> warm(Look::fromPath("/x", "Output/Film", "Warm.CUBE", ""));
    EXPECT_EQ(warm->names(), (QMap<QString, QString>{{"user", "Warm"}}));
    EXPECT_EQ(warm->guid(), md5Of("Output/Film/Warm.CUBE"));
    // -1 stands for a look without an order.
    EXPECT_EQ(warm->order(), -1);
    EXPECT_EQ(warm->filePathinGroup(), QStringLiteral("/x/Output/Film/Warm.CUBE"));
    // Just the last suffix is cut, so "a.b.cube" is named "a.b". The guid hashes prefix, folder,
    // slash and file name: "foliage/" + "green" + "/" + "a.b.cube". The root "/x" is left out, so
    // moving the whole tree keeps the guids.
    std::unique_ptr<Look> dotted(Look::fromPath("/x", "green", "a.b.cube", "foliage/"));
    EXPECT_EQ(dotted->name("en"), QStringLiteral("a.b"));
    EXPECT_EQ(dotted->guid(), md5Of("foliage/green/a.b.cube"));
    // Checked against md5() as well, so that the expected value does not rest on calculateGuid()
    // alone.
    EXPECT_EQ(dotted->guid(), QString::fromStdString(md5("foliage/green/a.b.cube")));
    // With a suffix that is not a table's, the look is still created but gets no name.
    std::unique_ptr<Look> odd(Look::fromPath("/x", "g", "table.png", ""));
    EXPECT_TRUE(odd->names().isEmpty());
}

TEST(LookFile, ReadsGroupsNamesFilesAndOrdersAndSkipsWhatItDoesNotKnow) {
    Catalogue c(R"(<?xml version="1.0" encoding="UTF-8"?>
<looks><unknown><group/></unknown>
 <group><names><name lang="en">Film</name><name lang="de">Filmisch</name><name lang="en">Film 2</name></names>
  <look><order>3</order><names><name lang="en">A</name></names><filename>a.cube</filename></look>
  <look><names><name lang="en">Gone</name></names><filename>missing.cube</filename><order>x1</order></look>
  <look><names><name lang="en">Up</name></names><filename>../a.cube</filename></look>
  <look><names><name lang="en">Hidden</name></names><filename>.a.cube</filename></look>
  <look><names><name lang="en">NoFile</name></names><extra><filename>a.cube</filename></extra></look>
 </group>
 <group><names/></group>
</looks>)");
    // The group inside the unknown element is not counted, while the last group counts although it
    // has neither names nor looks.
    ASSERT_EQ(c.file->groups().size(), 2);
    LookGroup* film = c.file->groups()[0];
    // A language given twice keeps the later name, here "Film 2".
    EXPECT_EQ(film->names(), (QMap<QString, QString>{{"en", "Film 2"}, {"de", "Filmisch"}}));
    EXPECT_EQ(film->lookFile(), c.file.get());
    EXPECT_EQ(film->folder(), c.dir.filePath("Output/Film"));
    const QList<Look*> looks = film->looks();
    // Of the five looks in the document, Up and Hidden are dropped, which leaves A, Gone and
    // NoFile in document order.
    ASSERT_EQ(looks.size(), 3) << "a file name that is not one path component is refused";
    EXPECT_EQ(looks[0]->order(), 3);
    EXPECT_EQ(looks[0]->fileName(), QStringLiteral("a.cube"));
    EXPECT_EQ(looks[0]->guid(), md5Of("Output/Film/a.cube"));
    EXPECT_TRUE(looks[0]->names().value("user").isNull()) << "a catalogue look has no user name";
    EXPECT_EQ(looks[0]->group(), film);
    EXPECT_EQ(looks[1]->fileName(), QStringLiteral("missing.cube"));
    EXPECT_TRUE(looks[1]->guid().isEmpty()) << "a missing file gives no guid";
    // "x1" is no number, so the order stays at its default.
    EXPECT_EQ(looks[1]->order(), -1);
    // The file name sits inside another element and not directly in the look, so it is not taken.
    // The look itself stays, with an empty file name and therefore no guid.
    EXPECT_EQ(looks[2]->name("en"), QStringLiteral("NoFile"));
    EXPECT_TRUE(looks[2]->fileName().isEmpty());
    EXPECT_TRUE(looks[2]->guid().isEmpty());
    EXPECT_TRUE(c.file->groups()[1]->looks().isEmpty());
}

// A name without a language is kept (under the empty key) and the rest is read: the fixture's
// 4 looks in 2 groups all come back, and what is written reads back the same.
TEST(LookFile, ANameWithoutLanguageIsKeptAndTheRestIsRead) {
    Catalogue c(read(LMV_TEST_DATA_DIR "/malformed/localize-name-without-lang.xml"));
    ASSERT_EQ(c.file->groups().size(), 2);
    const QList<Look*> film = c.file->groups()[0]->looks();
    ASSERT_EQ(film.size(), 3);
    EXPECT_EQ(film[0]->names(), (QMap<QString, QString>{{"", "Untitled"}, {"en", "Warm"}}));
    EXPECT_EQ(film[0]->name("en"), QStringLiteral("Warm"));
    EXPECT_EQ(film[0]->fileName(), QStringLiteral("warm.cube"));
    EXPECT_EQ(film[2]->order(), 2);
    ASSERT_EQ(c.file->groups()[1]->looks().size(), 1);
    EXPECT_EQ(c.file->groups()[1]->looks()[0]->fileName(), QStringLiteral("sepia.cube"));
    // The name goes back without a language, as it was.
    EXPECT_TRUE(c.file->toXml().contains("<names><name>Untitled</name><name lang=\"en\">Warm"))
        << c.file->toXml().constData();
    // The empty key is the smallest there can be, so such a name is also the last resort when the
    // asked language, "user" and "en" are missing.
    Look alone;
    alone.setNames({{"", "Only"}});
    EXPECT_EQ(alone.name("fr"), QStringLiteral("Only"));
}

// Read, write, read again: nothing that was read is lost, what the reader cannot take (a look
// whose file name is refused, elements it does not know, an order that is no number) goes back
// as it was, and a second rewrite gives the same bytes.
TEST(LookFile, RewritingKeepsEverythingThatWasRead) {
    const QByteArray documents[] = {
        read(LMV_TEST_DATA_DIR "/malformed/localize-name-without-lang.xml"),
        R"(<looks><unknown a="1"><group/></unknown>
 <group><names><name lang="en">Film</name></names><note>kept</note>
  <look><order>3</order><names><name lang="en">A</name></names><filename>a.cube</filename></look>
  <look><names><name lang="en">Gone</name></names><filename>missing.cube</filename><order>x1</order></look>
  <look><names><name lang="en">Up</name></names><filename>../a.cube</filename></look>
  <look><names><name lang="en">NoFile</name></names><extra><filename>a.cube</filename></extra></look>
 </group></looks>)",
    };
    for (const QByteArray& document : documents) {
        Catalogue first(document);
        const QByteArray written = first.file->toXml();
        Catalogue second(written);
        // The second output is compared with the first and not with the source document, because
        // the first rewrite may lay the text out differently. From then on the bytes must stay the
        // same.
        EXPECT_EQ(second.file->toXml(), written);
        ASSERT_EQ(second.file->groups().size(), first.file->groups().size());
        for (int g = 0; g < first.file->groups().size(); ++g) {
            const QList<Look*> a = first.file->groups()[g]->looks();
            const QList<Look*> b = second.file->groups()[g]->looks();
            EXPECT_EQ(first.file->groups()[g]->names(), second.file->groups()[g]->names());
            ASSERT_EQ(a.size(), b.size());
            for (int i = 0; i < a.size(); ++i) {
                EXPECT_EQ(a[i]->names(), b[i]->names());
                EXPECT_EQ(a[i]->fileName(), b[i]->fileName());
                EXPECT_EQ(a[i]->order(), b[i]->order());
                EXPECT_EQ(a[i]->guid(), b[i]->guid());
            }
        }
        // The comparison above sees just the looks the reader accepted. Counting the tags also
        // covers the refused ones: the second document has four looks, of which looks() returns
        // three.
        EXPECT_EQ(written.count("<look>"), document.count("<look>")) << written.constData();
    }
    Catalogue refused(documents[1]);
    const QByteArray written = refused.file->toXml();
    // These pieces do not show up in the objects read, so the writer has to carry them along
    // separately; losing one would damage a user's catalogue on the next save.
    for (const char* kept : {"<unknown a=\"1\"><group/></unknown>", "<note>kept</note>",
                             "<filename>../a.cube</filename>", "<order>x1</order>",
                             "<extra><filename>a.cube</filename></extra>"})
        EXPECT_TRUE(written.contains(kept)) << kept << "\n" << written.constData();
}

// A catalogue with an XML error is read in part and never written back, so the part after the
// error is not lost; the file stays as it was.
TEST(LookFile, ACatalogueReadInPartIsNotWritten) {
    const QByteArray broken = R"(<looks><group><names><name lang="en">Kept</name></names>
      <look><filename>a.cube</filename></look></group><group><look></broken></group>
      <group><names><name lang="en">After</name></names></group></looks>)";
    // The closing tag that does not match its look is the error. The first group is complete by
    // then, while the group named After lies behind it and would be lost if the file were written
    // from what was read.
    Catalogue c(broken);
    EXPECT_FALSE(c.file->readError().isEmpty());
    // At least one, because the test leaves open whether the half-read second group is kept.
    ASSERT_GE(c.file->groups().size(), 1);
    const QString path = c.dir.filePath("Output/Film/localize.xml");
    EXPECT_FALSE(c.file->save(path));
    // Leaving a look out is a rewrite too, so it must be refused in the same way. value(0) gives a
    // null pointer if the group has no looks, where an index would be out of range.
    EXPECT_FALSE(c.file->saveWithout(path, c.file->groups()[0]->looks().value(0)));
    EXPECT_EQ(read(path), broken);
}

TEST(LookFile, RootElementsAndBrokenDocuments) {
    // A single group as the root element is accepted without the enclosing looks element; a root
    // of another name gives no groups, even with a group inside it.
    EXPECT_EQ(
        Catalogue("<group><names><name lang='en'>G</name></names></group>").file->groups().size(),
        1);
    EXPECT_EQ(Catalogue("<other><group/></other>").file->groups().size(), 0);
    Catalogue broken(R"(<looks><group><names><name lang="en">Kept</name></names>
      <look><filename>a.cube</filename></look><look><filename>a.cube</broken></look></group></looks>)");
    ASSERT_EQ(broken.file->groups().size(), 1) << "what was read before the error stays";
    EXPECT_EQ(broken.file->groups()[0]->name("en"), QStringLiteral("Kept"));
    EXPECT_GE(broken.file->groups()[0]->looks().size(), 1);
    // A file that does not exist still gives an object, which knows its path and has no groups.
    std::unique_ptr<LookFile> missing(LookFile::fromFile("/nonexistent/localize.xml", "/", ""));
    EXPECT_TRUE(missing->groups().isEmpty());
    EXPECT_EQ(missing->filePath(), QStringLiteral("/nonexistent/localize.xml"));
}

TEST(LookFile, WritesTheShortFormsAndReadsBackWhatItWrote) {
    EXPECT_EQ(LookFile().toXml(),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><looks/>\n"));
    LookGroup empty;
    auto* blank = new Look;
    empty.appendLook(blank);
    LookFile one;
    // The group lives on the stack and is added to two files in this test, so a LookFile holds
    // groups without owning them.
    one.addGroup(&empty);
    // Empty names are written as one short tag, but an empty file name as an opening and a closing
    // tag, and the order is written even when it is -1.
    EXPECT_EQ(one.toXml(), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><looks><group>"
                                      "<names/><look><names/><filename></filename><order>-1</order>"
                                      "</look></group></looks>\n"));

    QTemporaryDir dir;
    // The table has to exist for the look to get a guid when the catalogue is read back.
    write(dir.path(), "Output/F/a.cube");
    LookGroup group;
    group.setName("B & <b>", "en");
    group.setName("Ä", "de");
    auto* look = new Look;
    look->setNames({{"user", "Mine \"1\""}, {"en", "One"}});
    look->setFileName("a.cube");
    look->setFavorite(true);
    group.appendLook(look);
    LookFile file;
    file.addGroup(&group);
    file.addGroup(&empty);
    const QString path = dir.filePath("Output/F/localize.xml");
    ASSERT_TRUE(file.save(path));
    const QByteArray bytes = read(path);
    // The names come out sorted by language, "de" before "en", although they were set the other
    // way round. The ampersand and the angle brackets are escaped, so they cannot break the
    // document.
    EXPECT_TRUE(bytes.contains(
        "<names><name lang=\"de\">Ä</name><name lang=\"en\">B &amp; &lt;b&gt;</name></names>"))
        << bytes.constData();
    // The favourite mark is not part of the catalogue, so the look read back below is no favourite
    // although this one was marked.
    EXPECT_FALSE(bytes.contains("favorite"));
    EXPECT_FALSE(bytes.contains('\t'));
    // The document is one line with a single line feed at its end, without indentation.
    EXPECT_EQ(bytes.count('\n'), 1);

    std::unique_ptr<LookFile> back(LookFile::fromFile(path, dir.path(), ""));
    ASSERT_EQ(back->groups().size(), 2);
    // The groups read from a file belong to the caller, so they are taken over here to be freed.
    std::unique_ptr<LookGroup> g0(back->groups()[0]), g1(back->groups()[1]);
    EXPECT_EQ(g0->names(), group.names());
    ASSERT_EQ(g0->looks().size(), 1);
    EXPECT_EQ(g0->looks()[0]->names(), look->names());
    EXPECT_EQ(g0->looks()[0]->fileName(), QStringLiteral("a.cube"));
    EXPECT_EQ(g0->looks()[0]->order(), -1);
    EXPECT_EQ(g0->looks()[0]->guid(), md5Of("Output/F/a.cube"));
    EXPECT_FALSE(g0->looks()[0]->isFavorite());
    EXPECT_EQ(g1->looks().size(), 1);

    // Saving does not create missing folders: it fails and leaves nothing behind.
    EXPECT_FALSE(file.save(dir.filePath("no/such/folder/localize.xml")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("no")));
    // The same path is written again with this one look left out.
    ASSERT_TRUE(file.saveWithout(path, look));
    EXPECT_FALSE(read(path).contains("a.cube"));
}

TEST(LookGroup, RemoveLookDeletesOnlyItsOwnLookAndAnnouncesTheIndexFirst) {
    LookGroup group("G"), other("O");
    auto* a = new Look;
    auto* b = new Look;
    QSignalSpy added(&group, &LookGroup::lookAdded);
    group.appendLook(a);
    group.appendLook(b);
    ASSERT_EQ(added.count(), 2);
    EXPECT_EQ(a->group(), &group);
    auto* stranger = new Look;
    other.appendLook(stranger);

    QStandardItemModel model;
    auto* item = new QStandardItem;
    // removeLook() takes a model index and finds the look through the data stored under this role,
    // so the test builds a small model to supply such indexes.
    item->setData(QVariant::fromValue(stranger), Qt::UserRole + 1);
    auto* groupItem = new QStandardItem;
    groupItem->setData(QVariant::fromValue(&group), Qt::UserRole + 1);
    model.appendRow(item);
    model.appendRow(groupItem);
    QSignalSpy removed(&group, &LookGroup::lookRemoved);
    // Three indexes that have to be ignored: a look of another group, an item that holds a group
    // instead of a look, and an invalid index. No signal may come and both looks must stay.
    group.removeLook(model.index(0, 0));
    group.removeLook(model.index(1, 0));
    group.removeLook(QModelIndex());
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(group.looks().size(), 2);

    item->setData(QVariant::fromValue(a), Qt::UserRole + 1);
    group.removeLook(model.index(0, 0));
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][0].value<QModelIndex>(), model.index(0, 0));
    EXPECT_EQ(group.looks(), QList<Look*>{b});

    b->setName("Twin", "en");
    auto* twin = new Look;
    twin->setName("Twin", "en");
    group.appendLook(twin);
    // Among looks of the same name the one appended first is found, and the comparison is case
    // sensitive.
    EXPECT_EQ(group.look("Twin", "en"), b);
    EXPECT_EQ(group.look("twin", "en"), nullptr);
}

TEST(LookDirectoryLoader, WalksTheTreeIntoCatalogueAndFolderGroupsWithThePlatformsKeys) {
    QTemporaryDir looks, outside;
    const QString L = looks.path();
    const QByteArray two = R"(<looks><group><names><name lang="en">Cat A</name></names>
        <look><names><name lang="en">A</name></names><filename>a.cube</filename><order>1</order></look></group>
        <group><names><name lang="en">Cat B</name></names>
        <look><names><name lang="en">B</name></names><filename>b.cube</filename><order>2</order></look></group></looks>)";
    ASSERT_TRUE(write(L, "Output/root.cube"));
    ASSERT_TRUE(write(L, "Output/Film/localize.xml", two));
    ASSERT_TRUE(write(L, "Output/Film/a.cube"));
    ASSERT_TRUE(write(L, "Output/Film/b.cube"));
    // A folder with a catalogue shows what the catalogue lists. This table is not in it and there
    // is no folder group for Film, but the subfolder Warm is still walked and gets a group of its
    // own.
    ASSERT_TRUE(write(L, "Output/Film/unlisted.cube"));
    ASSERT_TRUE(write(L, "Output/Film/Warm/w.cube"));
    // Three of the six count as tables: Warm.CUBE, a.b.cube and t.lut. The others are hidden, have
    // a foreign suffix, or have no suffix at all.
    for (const char* name : {"Warm.CUBE", "a.b.cube", ".hidden.cube", "notes.txt", "cube", "t.lut"})
        ASSERT_TRUE(write(L, QStringLiteral("Output/Creative/") + name));
    ASSERT_TRUE(write(L, "Output/.Secret/s.cube"));
    // Empty holds no table itself, so it gets no group, but the walk goes on into Deeper.
    ASSERT_TRUE(write(L, "Output/Empty/Deeper/d.3dl"));
    ASSERT_TRUE(write(outside.path(), "linked/l.cube"));
    ASSERT_TRUE(write(outside.path(), "linked/below/x.cube"));
    // The linked folder gets a group for its own tables, but its subfolder is not walked.
    // Following links without such a limit could run in circles when one points back up the tree.
    ASSERT_TRUE(QFile::link(outside.filePath("linked"), L + "/Output/Link"));

    looks_test::LoadedLooks loaded(L + "/Output");
    LookDirectoryLoader& loader = loaded.loader;
    ASSERT_EQ(loader.files().size(), 1);
    const QList<LookGroup*> groups = loader.groups();
    ASSERT_GE(groups.size(), 2);
    EXPECT_EQ(groups[0]->name("en"), QStringLiteral("Cat A"));
    EXPECT_EQ(groups[1]->name("en"), QStringLiteral("Cat B"));
    std::map<QString, LookGroup*> folders;
    // The catalogue's groups come first. The order of the folder groups is not part of the test,
    // so they are looked up by name.
    for (int i = 2; i < groups.size(); ++i) folders[groups[i]->name("en")] = groups[i];
    std::set<QString> names;
    for (const auto& entry : folders) names.insert(entry.first);
    EXPECT_EQ(names, (std::set<QString>{"", "Film/Warm", "Creative", "Empty/Deeper", "Link"}));
    // Two from the catalogue and five folders. The total also catches two groups of the same name,
    // which the map would merge into one.
    EXPECT_EQ(groups.size(), 7) << "no group for the hidden folder, none below the link";

    std::set<QString> creative;
    for (Look* look : folders["Creative"]->looks()) creative.insert(look->fileName());
    EXPECT_EQ(creative, (std::set<QString>{"Warm.CUBE", "a.b.cube", "t.lut"}));
    EXPECT_EQ(folders["Film/Warm"]->looks()[0]->guid(), md5Of("Output/Film/Warm/w.cube"));
    // The group's name is empty because it is relative to the loaded folder, yet the hash starts
    // with that folder's own name, "Output".
    EXPECT_EQ(folders[""]->looks()[0]->guid(), md5Of("Output/root.cube"));

    // The platform keys the files one folder below Output by the same guids (not .lut files).
    LutCatalogue platform((Environment::binDirectory() + "/lut").toStdString(), L.toStdString());
    const auto& keys = platform.userMap();
    EXPECT_EQ(keys.count(groups[0]->looks()[0]->guid().toStdString()), 1u);
    for (Look* look : folders["Creative"]->looks())
        EXPECT_EQ(keys.count(look->guid().toStdString()),
                  look->fileName().endsWith(".lut") ? 0u : 1u)
            << look->fileName().toStdString();
    EXPECT_EQ(keys.count(folders[""]->looks()[0]->guid().toStdString()), 0u);

    EXPECT_TRUE(containsCubes(L + "/Output/Creative"));
    // The check looks at the folder itself and not below it, so the table in Deeper does not
    // count.
    EXPECT_FALSE(containsCubes(L + "/Output/Empty"));
    EXPECT_FALSE(containsCubes(L + "/Output/.Secret/missing"));
    LookDirectoryLoader nothing(L + "/Absent");
    nothing.load("");
    EXPECT_TRUE(nothing.groups().isEmpty());
}

TEST(LookDirectoryLoader, NamesTheCataloguesAndTablesItCannotReadWithTheirReasons) {
    QTemporaryDir looks;
    const QString L = looks.path();
    const QByteArray listing = R"(<looks><group><names><name lang="en">Film</name></names>
        <look><names><name lang="en">A</name></names><filename>a.cube</filename><order>1</order></look>
        <look><names><name lang="en">Gone</name></names><filename>gone.cube</filename><order>2</order></look>
        <look><names><name lang="en">Empty</name></names><filename>empty.cube</filename><order>3</order></look>
        </group></looks>)";
    const QByteArray table = read(LMV_TEST_DATA_DIR "/luts/invert.cube");
    ASSERT_FALSE(table.isEmpty());
    ASSERT_TRUE(write(L, "Output/Film/localize.xml", listing));
    ASSERT_TRUE(write(L, "Output/Film/a.cube", table));
    ASSERT_TRUE(write(L, "Output/Film/empty.cube", QByteArray()));
    ASSERT_TRUE(write(L, "Output/Cut/localize.xml", listing.left(listing.indexOf("<look>") + 20)));
    ASSERT_TRUE(write(L, "Output/Cut/a.cube", table));
    // A folder that bears the catalogue's name: the path exists but cannot be read as a file.
    ASSERT_TRUE(QDir(L).mkpath("Output/Folder/localize.xml"));
    ASSERT_TRUE(write(L, "Output/Folder/f.cube", table));
    ASSERT_TRUE(write(L, "Output/Good/g.cube", table));
    // A catalogue with a document type declaration (one entity used 100 times) and tables that
    // do not read: each is named with its reason and kept as it is.
    const QByteArray entities = read(LMV_TEST_DATA_DIR "/malformed/entity-expansion-looks.xml");
    ASSERT_TRUE(write(L, "Output/Entities/localize.xml", entities));
    ASSERT_TRUE(write(L, "Output/Entities/warm.cube", table));
    for (const char* bad :
         {"lut-nan-entries.cube", "lut-size-100000.cube", "lut-too-few-rows.cube"})
        ASSERT_TRUE(write(L, QStringLiteral("Output/Tables/") + bad,
                          read(QStringLiteral(LMV_TEST_DATA_DIR "/malformed/") + bad)));

    looks_test::LoadedLooks loaded(L + "/Output");
    QStringList problems = loaded.loader.problems();
    // Sorted because the order of the scan is not part of the test. By path, Cut comes first, then
    // Entities, the two files in Film, and Folder.
    problems.sort();
    // Three catalogues and the two tables in Film. The bad files in Tables are not among them,
    // since the scan does not read their content; unreadableTables() finds those further down.
    ASSERT_EQ(problems.size(), 5) << problems.join('\n').toStdString();
    EXPECT_TRUE(problems[0].startsWith(L + "/Output/Cut/localize.xml: line 2: "))
        << problems[0].toStdString();
    EXPECT_TRUE(problems[1].startsWith(L + "/Output/Entities/localize.xml: line 4: "))
        << problems[1].toStdString();
    EXPECT_TRUE(problems[1].contains("document type declaration"));
    EXPECT_EQ(problems[2], L + "/Output/Film/empty.cube: the file is empty");
    EXPECT_TRUE(problems[3].startsWith(L + "/Output/Film/gone.cube: No such file"))
        << problems[3].toStdString();
    EXPECT_EQ(problems[4], L + "/Output/Folder/localize.xml: a folder, not a file");
    // The tables that could be opened are read whole apart from the scan.
    QStringList tables = loaded.loader.tableFiles();
    tables.sort();
    // Cut, Entities and Folder hold a good table each, but their catalogues could not be read, and
    // their tables are not listed.
    const QStringList expectedTables{L + "/Output/Film/a.cube", L + "/Output/Good/g.cube",
                                     L + "/Output/Tables/lut-nan-entries.cube",
                                     L + "/Output/Tables/lut-size-100000.cube",
                                     L + "/Output/Tables/lut-too-few-rows.cube"};
    EXPECT_EQ(tables, expectedTables);
    const QStringList unreadable = LookDirectoryLoader::unreadableTables(tables);
    ASSERT_EQ(unreadable.size(), 3) << unreadable.join('\n').toStdString();
    // The result keeps the order of the list passed in. The first two tables read well, so the
    // three reasons belong to the entries from index 2 on.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(unreadable[i], expectedTables[2 + i] +
                                     ": the table cannot be read: its size is not 2 to 128, it is "
                                     "cut short, or a value in it is no number");
    // The document with the declaration is refused as a whole, so it has no groups. Saving it
    // would replace the user's file with an empty catalogue, so save() has to fail and leave the
    // bytes alone.
    for (const LookFile* file : loaded.loader.files()) {
        if (!file->filePath().contains("/Entities/")) continue;
        EXPECT_TRUE(file->groups().isEmpty());
        EXPECT_FALSE(file->save(file->filePath()));
    }
    EXPECT_EQ(read(L + "/Output/Entities/localize.xml"), entities);
    // What could be read loads as ever, and a catalogue that was not read is never written.
    QStringList names;
    for (const LookGroup* group : loaded.loader.groups()) names << group->name("en");
    EXPECT_TRUE(names.contains("Film"));
    for (const LookFile* file : loaded.loader.files())
        if (file->filePath().contains("/Folder/")) EXPECT_FALSE(file->save(file->filePath()));
}

TEST(LookDirectoryLoader, BuiltInFoliageLooksCarryTheirPrefixAndTheirTablesExist) {
    // The loaded folder's own name is part of the hash, so the prefix covers just the part above
    // it: "foliage/" plus "green/" plus the file name.
    looks_test::LoadedLooks green(Environment::binDirectory() + "/lut/foliage/green", "foliage/");
    const QList<LookGroup*> groups = green.loader.groups();
    ASSERT_EQ(groups.size(), 1);
    ASSERT_FALSE(groups[0]->looks().isEmpty());
    Look* look = groups[0]->looks()[0];
    EXPECT_EQ(look->guid(), calculateGuid("foliage/green/" + look->fileName()));
    // The user folder does not exist, so a match can come from the built-in tables alone. Each
    // built-in look needs its table there under the same guid; this checks the first one.
    LutCatalogue platform((Environment::binDirectory() + "/lut").toStdString(), "/nonexistent");
    EXPECT_EQ(platform.builtInMap().count(look->guid().toStdString()), 1u);
}
