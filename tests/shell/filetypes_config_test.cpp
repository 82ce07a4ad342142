// Supported file types, the configuration-override file and the stored values.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "Environment.h"
#include "shell_test_support.h"

namespace {

// Tests what the static Environment class does with three kinds of settings: the accepted file
// extensions, the texts taken from an override file, and values kept in QSettings or set as
// start-up defaults. Lists, override table, resources folder and product id are shared by the
// whole process, so a test first sets what it relies on and mostly puts a neutral value back at
// the end. Override lookups return the key itself when nothing was accepted for it, and the config
// tests use this to recognise a dropped line. The list below is built during static
// initialisation, so supportedRawExtensions() is called before any test body runs.
const QStringList kStartupTypes =
    QStringList{"JPEG", "TIF"} + Environment::supportedRawExtensions() + QStringList{"bmp", "png"};

}  // namespace

TEST(FileTypes, AnEmptyListAcceptsAnyExtension) {
    // An empty list means no filter at all, not that nothing is supported.
    Environment::setSupportedFileTypes({});
    for (const char* extension : {"", "gif", "anything"})
        EXPECT_TRUE(Environment::isSupportedExtension(QString::fromLatin1(extension)));
}

TEST(FileTypes, StartUpListFoldsJpegAndTiff) {
    Environment::setSupportedFileTypes(kStartupTypes);
    // The getter gives back the list exactly as it was set; folding shows up only in
    // supportedExtensions().
    EXPECT_EQ(Environment::supportedFileTypes(), kStartupTypes);
    const QStringList extensions = Environment::supportedExtensions();
    // "JPEG" and "TIF" each become two extensions, the 19 raw ones stay single and "bmp" and "png"
    // follow: 2 + 2 + 19 + 2 = 25. The slices below rest on this order, with the raw block at 4 to
    // 22 and the tail from 23.
    ASSERT_EQ(extensions.size(), 25);
    EXPECT_EQ(extensions.mid(0, 4), (QStringList{"jpg", "jpeg", "tif", "tiff"}));
    EXPECT_EQ(extensions.mid(4, 19), Environment::supportedRawExtensions());
    EXPECT_EQ(extensions.mid(23), (QStringList{"bmp", "png"}));

    struct Case {
        const char* extension;
        bool supported;
        bool raw;
    };
    // Letter case is ignored, but only the exact extensions count: "jpe" is refused although "jpg"
    // and "jpeg" are in. "heic" and "HIF" are accepted because they belong to the raw list, so a
    // change to that list shows up here too.
    const Case cases[] = {
        {"JPG", true, false},  {"Jpeg", true, false}, {"TIFF", true, false}, {"NEF", true, true},
        {"psd", false, false}, {"heic", true, true},  {"HIF", true, true},   {"cr3", true, true},
        {"jpe", false, false}, {"tga", false, false}, {"gif", false, false}, {"webp", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Environment::isSupportedExtension(QString::fromLatin1(c.extension)), c.supported)
            << c.extension;
        EXPECT_EQ(Environment::isSupportedRawExtension(QString::fromLatin1(c.extension)), c.raw)
            << c.extension;
    }
}

TEST(FileTypes, OtherEntriesStayAsGivenAndDuplicatesRepeat) {
    Environment::setSupportedFileTypes({"Gif", "jpg", "JPEG"});
    // "Gif" keeps its capital letter, while "jpg" and "JPEG" are each replaced by the pair "jpg",
    // "jpeg". Nothing removes repeats, so three entries give five extensions.
    EXPECT_EQ(Environment::supportedExtensions(),
              (QStringList{"Gif", "jpg", "jpeg", "jpg", "jpeg"}));
    // The stored entry is "Gif", so the comparison has to ignore case on the side of the list as
    // well.
    EXPECT_TRUE(Environment::isSupportedExtension(QStringLiteral("gif")));
    // Goes back to accepting everything, since the list would otherwise stay in force for later
    // tests in the same process.
    Environment::setSupportedFileTypes({});
}

TEST(ConfigFile, LinesAreKeptByTheirQuotesAndSemicolon) {
    QTemporaryDir dir;
    // Has to come before setConfigFile(), which takes files only from inside the resources folder.
    Environment::setResourcesDirectory(dir.path());
    const QString path = dir.filePath(QStringLiteral("overrides.cfg"));
    ASSERT_TRUE(writeFile(path,
                          "\"Server\"=\"alpha\";\r\n"   // CR LF
                          "\"Spaced\" = \"beta\";\n"    // blanks around '='
                          "\"Three\"=\"a\"=\"b\";\n"    // three parts
                          "\"Open\"=\"gamma\"\n"        // no semicolon
                          " \"Indented\"=\"delta\";\n"  // does not begin with a quote
                          "\"Twice\"=\"first\";\n"
                          "\"Twice\"=\"second\";\n"
                          "\"Cut\"=\"kept\";trailing;\n"  // cut at the last ';'
                          "\"NoValue\"=novalue;\n"        // right part without quotes
                          "\"Empty\"=\"\";\n"));
    Environment::setConfigFile(path);
    struct Case {
        const char* key;
        const char* value;
    };
    // A value equal to its key means that the line was dropped: "Open" comes back as "Open" and
    // not as "gamma". For a repeated key the later line wins, so "Twice" gives "second". "Cut"
    // still gives "kept", as the text after its closing quote does not become part of the value.
    const Case cases[] = {
        {"Server", "alpha"},
        {"Spaced", "beta"},
        {"Three", "Three"},
        {"Open", "Open"},
        {"Indented", "Indented"},
        {"Twice", "second"},
        {"Cut", "kept"},
        {"NoValue", "NoValue"},
        {"Empty", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Environment::configString(QString::fromLatin1(c.key)), QLatin1String(c.value))
            << c.key;

    // A second file adds to the table; a missing one changes nothing.
    const QString second = dir.filePath(QStringLiteral("second.cfg"));
    ASSERT_TRUE(writeFile(second, "\"Other\"=\"omega\";\n"));
    Environment::setConfigFile(second);
    Environment::setConfigFile(dir.filePath(QStringLiteral("missing.cfg")));
    EXPECT_EQ(Environment::configString(QStringLiteral("Other")), QLatin1String("omega"));
    // "Server" came from the first file, so loading another one must not clear the table. Entries
    // therefore outlive a single load, and tests that share a process need keys of their own.
    EXPECT_EQ(Environment::configString(QStringLiteral("Server")), QLatin1String("alpha"));
    // An address without an entry also comes back unchanged, so callers can pass the default
    // address as the key.
    EXPECT_EQ(Environment::configString(QStringLiteral("https://help/x")), "https://help/x");
    Environment::setResourcesDirectory(QString());
}

TEST(ConfigFile, OnlyFromTheResourcesFolderAndAddressesOnlyAsHttps) {
    QTemporaryDir resources;
    QTemporaryDir elsewhere;
    Environment::setResourcesDirectory(resources.path());
    const QByteArray lines = "\"outside\"=\"taken\";\n";
    ASSERT_TRUE(writeFile(elsewhere.filePath("o.cfg"), lines));
    // A well-formed file in an unrelated folder; only its place keeps it from being read.
    Environment::setConfigFile(elsewhere.filePath("o.cfg"));
    ASSERT_TRUE(writeFile(resources.filePath("../o-escape.cfg"), lines));
    // "sub/.." cancels out and the second ".." leaves the folder, so the path begins with the
    // resources path yet names the file beside it. A plain comparison of the beginning of the path
    // would let it through.
    Environment::setConfigFile(resources.filePath("sub/../../o-escape.cfg"));
    // Both files hold the same line, so one check covers both: "taken" here would mean that either
    // of them was read.
    EXPECT_EQ(Environment::configString(QStringLiteral("outside")), QLatin1String("outside"));
    // The file lies next to the temporary folder, not in it, so QTemporaryDir does not remove it.
    QFile::remove(resources.filePath("../o-escape.cfg"));

    // Three keys are https addresses, with an http, a javascript and an https replacement. Only
    // the last one may take effect; the other two lookups return their own key, so the default
    // address stays in use.
    ASSERT_TRUE(
        writeFile(resources.filePath("o.cfg"),
                  "\"https://help.site/manual.html\"=\"http://plain.site/manual.html\";\n"
                  "\"https://help.site/learn.html\"=\"javascript:alert(1)\";\n"
                  "\"https://help.site/support.html\"=\"https://mirror.site/support.html\";\n"
                  "\"Label\"=\"Any text\";\n"));
    Environment::setConfigFile(resources.filePath("o.cfg"));
    EXPECT_EQ(Environment::configString(QStringLiteral("https://help.site/manual.html")),
              QLatin1String("https://help.site/manual.html"));
    EXPECT_EQ(Environment::configString(QStringLiteral("https://help.site/learn.html")),
              QLatin1String("https://help.site/learn.html"));
    EXPECT_EQ(Environment::configString(QStringLiteral("https://help.site/support.html")),
              QLatin1String("https://mirror.site/support.html"));
    // The https rule applies to address keys only; an ordinary label takes any text.
    EXPECT_EQ(Environment::configString(QStringLiteral("Label")), QLatin1String("Any text"));
    Environment::setResourcesDirectory(QString());
}

TEST(StoredValues, LastSaveFolderAndFixedTexts) {
    // QSettings persists between runs, so a folder saved by an earlier run has to go before the
    // default can be checked.
    QSettings().remove(QStringLiteral("sLastSaveFolder"));
    EXPECT_EQ(Environment::getLastSaveFolder(), QString(""));
    Environment::saveLastSaveFolder(QStringLiteral("/photos/out"));
    EXPECT_EQ(Environment::getLastSaveFolder(), QLatin1String("/photos/out"));
    EXPECT_EQ(Environment::getLastPresetFilePath(),
              Environment::dataLocation() + QStringLiteral("/lastused.preset"));
    EXPECT_EQ(Environment::windowTitle(), QLatin1String("Lumora Kestrum v5"));
    EXPECT_EQ(Environment::importedPresetsGroupName(), QLatin1String("Imported Presets"));
}

TEST(StoredValues, EditionAndInitialState) {
    // Holds only while no earlier test in this process has set a Kestrum product id.
    EXPECT_FALSE(Environment::isKestrum());
    Environment::setProductId("Lumora Kestrum v5");
    EXPECT_TRUE(Environment::isKestrum());
    EXPECT_FALSE(Environment::isSorvelAMC());
    EXPECT_FALSE(Environment::isIlvex());
    // The edition is recognised whatever the version in the id is: both v5 and v3 count as
    // Kestrum.
    Environment::setProductId("Lumora Kestrum v3");
    EXPECT_TRUE(Environment::isKestrum());
    // Takes the id away again, as it is shared with the tests that follow.
    Environment::setProductId(nullptr);

    // From here on the values are read as they stand at start-up, with no setup. A test that
    // changes one of them earlier in the same process would make these checks fail.
    EXPECT_TRUE(Environment::showBuyMore());
    EXPECT_TRUE(Environment::m_hideSubcategoryPresets);
    EXPECT_EQ(Environment::aspectsCache.value(QString("")), 1.5);
    EXPECT_EQ(Environment::RVMaxWorkerCount(), 16);
    EXPECT_EQ(Environment::RVCloudRegion(), QLatin1String("US"));
    EXPECT_FALSE(Environment::RVCanListen());
    EXPECT_TRUE(Environment::RVCanAiUpscale());
}
