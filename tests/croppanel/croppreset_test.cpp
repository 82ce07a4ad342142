// Crop presets: name look-up, the ".crop" writer byte for byte, the reader on crafted files, and
// the checked file forms.
#include "CropPreset.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "Environment.h"

namespace {

// Gives the bytes of toXml alone. No XML declaration is added here, so the expected strings start
// at the root element.
QByteArray written(const CropPreset& preset) {
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    preset.toXml(writer);
    return bytes;
}

// Reads from the start of the document through fromXml, which hands back a preset even for broken
// input; the strict checks belong to fromFileChecked.
SharedCropPreset read(const QByteArray& xml) {
    QXmlStreamReader reader(xml);
    return CropPreset::fromXml(reader);
}

// The locale is shared by the whole process, so it is put back when the test ends, also after a
// failed ASSERT. It goes back to "en", not to the previous value, so guards do not nest. Keep it
// in a named variable: a temporary would reset the locale at once.
struct LocaleGuard {
    explicit LocaleGuard(const QString& code) { Environment::setLocale(code); }
    ~LocaleGuard() { Environment::setLocale(QStringLiteral("en")); }
};

TEST(CropPreset, NameLookUpOrder) {
    LocaleGuard guard(QStringLiteral("fr"));
    CropPreset p;
    p.names = {{"user", "A"}, {"en", "B"}};
    EXPECT_EQ(p.name(), "A");
    // A "user" name wins even over a language asked for by name.
    EXPECT_EQ(p.name("en"), "A");
    p.names = {{"de", "X"}, {"en", "Y"}};
    // The interface is French and there is no "fr" name, so English is next. The "de" name appears
    // only when asked for.
    EXPECT_EQ(p.name(), "Y");
    EXPECT_EQ(p.name("de"), "X");
    // Neither "user", the interface language nor "en" is present. "fr2" does not count as French;
    // it wins because it sorts before "it".
    p.names = {{"it", "W"}, {"fr2", "Z"}};
    EXPECT_EQ(p.name(), "Z");  // the smallest key
    p.names.clear();
    EXPECT_TRUE(p.name().isEmpty());
}

TEST(CropPreset, SetNameUsesTheInterfaceLanguageAndSignals) {
    LocaleGuard guard(QStringLiteral("de"));
    CropPreset p;
    QSignalSpy changed(&p, &CropPreset::changed);
    p.setName("Erste");
    p.setName("Zweite");
    // Without a locale argument the name goes under the interface language, and the second call
    // replaces the first. Both calls signal.
    EXPECT_EQ(p.names, (QMap<QString, QString>{{"de", "Zweite"}}));
    EXPECT_EQ(changed.count(), 2);
}

TEST(CropPreset, WriterGoldenBytes) {
    CropPreset head;
    head.kind = CropPreset::HeadCropKind;
    head.names = {{"user", "A"}};
    // Compares the full text, so the order of the elements is part of the check, not just their
    // values. The numbers are the defaults of a new head crop.
    EXPECT_EQ(written(head),
              "<cropPreset><headCropProperties><headSize>3</headSize><offX>0</offX>"
              "<offY>0</offY><widthRatio>4</widthRatio><heightRatio>5</heightRatio>"
              "<uiAR>12</uiAR><targetHeadTopGap>0</targetHeadTopGap><uiCustomArW>1</uiCustomArW>"
              "<uiCustomArH>1</uiCustomArH><type>0</type></headCropProperties>"
              "<names><name locale=\"user\">A</name></names></cropPreset>");

    CropPreset crop;
    crop.cropSettings.flipX = true;
    crop.cropSettings.rotation = 90;
    crop.cropSettings.cropRect = QRectF(0.1, 0.2, 0.5, 0.6);
    // The literal is split after \x9f because a hex escape takes in as many hex digits as follow,
    // and the "e" would become part of it. The name also holds the characters that XML has to
    // escape.
    crop.names = {{"user", QString::fromUtf8("Gr\xc3\xb6\xc3\x9f"
                                             "e <&> \"x\"")},
                  {"de", QStringLiteral("b")}};
    // The names come out as "de" before "user" although they were set the other way round, since
    // the map sorts its keys. Flags are written as 0 and 1.
    EXPECT_EQ(written(crop).toStdString(),
              "<cropPreset><cropSettings><flipX>1</flipX><flipY>0</flipY><rotation>90</rotation>"
              "<cropRect><x>0.1</x><y>0.2</y><width>0.5</width><height>0.6</height></cropRect>"
              "</cropSettings><names><name locale=\"de\">b</name>"
              "<name locale=\"user\">Gr\xc3\xb6\xc3\x9f"
              "e &lt;&amp;&gt; &quot;x&quot;</name></names>"
              "</cropPreset>");

    // A kind outside the enumeration writes no settings section, but the names element is still
    // there, empty.
    CropPreset other;
    other.kind = static_cast<CropPreset::Kind>(7);
    EXPECT_EQ(written(other), "<cropPreset><names/></cropPreset>");

    CropPreset digits;
    digits.kind = CropPreset::HeadCropKind;
    digits.headCropProperties.headSize = 1.23456789;
    digits.headCropProperties.offY = 0.00001;
    // Numbers are written with six significant digits, so 1.23456789 becomes 1.23457, and small
    // ones switch to an exponent. Finer detail does not survive saving.
    EXPECT_TRUE(written(digits).contains("<headSize>1.23457</headSize>"));
    EXPECT_TRUE(written(digits).contains("<offY>1e-05</offY>"));
}

TEST(CropPreset, RoundTripOfBothKinds) {
    CropPreset head;
    head.kind = CropPreset::HeadCropKind;
    // The values here differ from the defaults, so a field the reader missed would show. They also
    // have few enough digits to come back unchanged.
    head.headCropProperties.headSize = 1.843;
    head.headCropProperties.offY = 0.254;
    head.headCropProperties.uiCustomArW = 1.5;
    head.headCropProperties.type = 3;
    head.headCropProperties.uiAR = 10;
    head.names = {{"user", "Head"}, {"en", "E"}};
    SharedCropPreset back = read(written(head));
    EXPECT_EQ(back->kind, CropPreset::HeadCropKind);
    EXPECT_EQ(back->names, head.names);
    EXPECT_DOUBLE_EQ(back->headCropProperties.headSize, 1.843);
    EXPECT_DOUBLE_EQ(back->headCropProperties.offY, 0.254);
    EXPECT_DOUBLE_EQ(back->headCropProperties.uiCustomArW, 1.5);
    EXPECT_EQ(back->headCropProperties.type, 3);
    EXPECT_EQ(back->headCropProperties.uiAR, 10);
    // The built-in mark is not part of the file, so a preset that was read starts without it.
    EXPECT_FALSE(back->builtIn);

    CropPreset crop;
    crop.cropSettings.flipY = true;
    crop.cropSettings.rotation = 270;
    crop.cropSettings.cropRect = QRectF(0.1, 0.2, 0.5, 0.6);
    // This preset has no names, so the reader also gets an empty names element.
    back = read(written(crop));
    EXPECT_EQ(back->kind, CropPreset::CropSettingsKind);
    EXPECT_TRUE(back->cropSettings.flipY);
    EXPECT_FALSE(back->cropSettings.flipX);
    EXPECT_DOUBLE_EQ(back->cropSettings.rotation, 270);
    EXPECT_TRUE(back->cropSettings == crop.cropSettings);
}

// Each crafted document and what the reader makes of it.
struct ReaderCase {
    // Shown with a failure through SCOPED_TRACE, which tells the cases of the table apart.
    const char* what;
    const char* xml;
    // Gets the finished preset. The checks that compare with defaults capture them by reference,
    // so those locals must live as long as the table.
    std::function<void(const CropPreset&)> check;
};

TEST(CropPreset, ReaderTable) {
    const CropSettings defaults;
    const QHeadCropProperties headDefaults;
    const std::vector<ReaderCase> cases = {
        {"names only", "<cropPreset><names><name locale=\"user\">N</name></names></cropPreset>",
         [&](const CropPreset& p) {
             // With no settings section the kind stays at the plain crop.
             EXPECT_EQ(p.kind, CropPreset::CropSettingsKind);
             EXPECT_TRUE(p.cropSettings == defaults);
             EXPECT_EQ(p.name(), "N");
         }},
        {"plain integers and truncation",
         "<cropPreset><headCropProperties><uiAR>12.0</uiAR><widthRatio>4.7</widthRatio>"
         "<heightRatio>7.9</heightRatio></headCropProperties></cropPreset>",
         [](const CropPreset& p) {
             EXPECT_EQ(p.kind, CropPreset::HeadCropKind);
             // "12.0" is no plain integer and gives 0, not the default 12. The width and height
             // ratios are read as decimals and cut, so 4.7 gives 4.
             EXPECT_EQ(p.headCropProperties.uiAR, 0);
             EXPECT_EQ(p.headCropProperties.widthRatio, 4);
             EXPECT_EQ(p.headCropProperties.heightRatio, 7);
         }},
        {"flip text true is not an integer",
         "<cropPreset><cropSettings><flipX>true</flipX><flipY>-3</flipY></cropSettings></"
         "cropPreset>",
         [](const CropPreset& p) {
             // The flags are read as integers: "true" does not convert and counts as 0, while a
             // nonzero number such as -3 means on.
             EXPECT_FALSE(p.cropSettings.flipX);
             EXPECT_TRUE(p.cropSettings.flipY);
         }},
        {"x after width keeps the right edge",
         "<cropPreset><cropSettings><cropRect><width>0.5</width><x>0.1</x></cropRect>"
         "</cropSettings></cropPreset>",
         [](const CropPreset& p) {
             // The rectangle starts as the whole image, and the elements are applied as they come.
             // The width puts the right edge at 0.5; setting x to 0.1 then moves only the left
             // edge, which leaves 0.4. The writer's order, x first, avoids this.
             EXPECT_DOUBLE_EQ(p.cropSettings.cropRect.width(), 0.4);
             EXPECT_DOUBLE_EQ(p.cropSettings.cropRect.x(), 0.1);
         }},
        {"repeated locale keeps the later name, no locale is the empty key",
         "<cropPreset><names><name locale=\"en\">1</name><name locale=\"en\">2</name>"
         "<name>bare</name><other/></names></cropPreset>",
         [](const CropPreset& p) {
             EXPECT_EQ(p.names.value("en"), "2");
             EXPECT_EQ(p.names.value(""), "bare");
             // "en" and the empty key; the unknown element among the names adds nothing.
             EXPECT_EQ(p.names.size(), 2);
         }},
        {"the later section sets the kind",
         "<cropPreset><cropSettings><rotation>180</rotation></cropSettings>"
         "<headCropProperties><headSize>2</headSize></headCropProperties></cropPreset>",
         [](const CropPreset& p) {
             // Both sections keep their values, and the one read last decides the kind.
             EXPECT_EQ(p.kind, CropPreset::HeadCropKind);
             EXPECT_DOUBLE_EQ(p.cropSettings.rotation, 180);
             EXPECT_DOUBLE_EQ(p.headCropProperties.headSize, 2);
         }},
        {"unknown children skipped, type first accepted",
         "<cropPreset><junk><a>1</a></junk><headCropProperties><type>2</type><what>9</what>"
         "<offX>-12.5</offX></headCropProperties></cropPreset>",
         [](const CropPreset& p) {
             // Skipping an unknown element must take its children along, or the reader would lose
             // its place and miss what follows.
             EXPECT_EQ(p.headCropProperties.type, 2);
             EXPECT_DOUBLE_EQ(p.headCropProperties.offX, -12.5);
         }},
        {"another root gives defaults and no names",
         "<preset><names><name locale=\"user\">N</name></names></preset>",
         [&](const CropPreset& p) {
             // The names inside the foreign root must not be picked up, although their own markup
             // is right.
             EXPECT_TRUE(p.names.isEmpty());
             EXPECT_TRUE(p.cropSettings == defaults);
         }},
        {"broken XML keeps what came before the error",
         "<cropPreset><names><name locale=\"user\">N</name></names><cropSettings><rotation>90",
         [](const CropPreset& p) { EXPECT_EQ(p.name(), "N"); }},
        {"unsafe head-crop numbers take the defaults",
         "<cropPreset><headCropProperties><headSize>0</headSize><offX>nan</offX>"
         "<offY>100.5</offY><widthRatio>0</widthRatio><heightRatio>1001</heightRatio>"
         "<uiAR>16</uiAR><targetHeadTopGap>inf</targetHeadTopGap><uiCustomArW>-1</uiCustomArW>"
         "<uiCustomArH>1e9</uiCustomArH><type>4</type></headCropProperties></cropPreset>",
         [&](const CropPreset& p) {
             // Each field is replaced on its own. Several inputs lie just past a limit: 100.5 for
             // an offset, 1001 for a ratio, 16 for uiAR and 4 for type. Not-a-number and infinity
             // count as out of range too.
             const QHeadCropProperties& h = p.headCropProperties;
             EXPECT_DOUBLE_EQ(h.headSize, headDefaults.headSize);
             EXPECT_DOUBLE_EQ(h.offX, 0);
             EXPECT_DOUBLE_EQ(h.offY, 0);
             EXPECT_EQ(h.widthRatio, 4);
             EXPECT_EQ(h.heightRatio, 5);
             EXPECT_EQ(h.uiAR, 12);
             EXPECT_DOUBLE_EQ(h.targetHeadTopGap, 0);
             EXPECT_DOUBLE_EQ(h.uiCustomArW, 1);
             EXPECT_DOUBLE_EQ(h.uiCustomArH, 1);
             EXPECT_EQ(h.type, 0);
         }},
        {"safe edge values stay",
         "<cropPreset><headCropProperties><headSize>10</headSize><offX>-100</offX>"
         "<offY>100</offY><widthRatio>1000</widthRatio><uiAR>15</uiAR><type>3</type>"
         "</headCropProperties></cropPreset>",
         [](const CropPreset& p) {
             // The other side of the same limits: 100 in both directions, 1000, 15 and 3 are still
             // accepted, so the bounds are inclusive.
             EXPECT_DOUBLE_EQ(p.headCropProperties.headSize, 10);
             EXPECT_DOUBLE_EQ(p.headCropProperties.offX, -100);
             EXPECT_DOUBLE_EQ(p.headCropProperties.offY, 100);
             EXPECT_EQ(p.headCropProperties.widthRatio, 1000);
             EXPECT_EQ(p.headCropProperties.uiAR, 15);
             EXPECT_EQ(p.headCropProperties.type, 3);
         }},
        {"rotation off a quarter turn, rectangle outside",
         "<cropPreset><cropSettings><rotation>45</rotation><cropRect><x>0.5</x><y>0</y>"
         "<width>0.8</width><height>1</height></cropRect></cropSettings></cropPreset>",
         [&](const CropPreset& p) {
             // Only quarter turns are kept. The rectangle reaches 0.5 + 0.8 = 1.3 and is replaced
             // as a whole, whereas the panel clips a preset that runs over the edge.
             EXPECT_DOUBLE_EQ(p.cropSettings.rotation, 0);
             EXPECT_EQ(p.cropSettings.cropRect, defaults.cropRect);
         }},
        {"empty rectangle and non-finite rotation",
         "<cropPreset><cropSettings><rotation>inf</rotation><cropRect><width>0</width>"
         "</cropRect></cropSettings></cropPreset>",
         [&](const CropPreset& p) {
             // A width of 0 makes the rectangle empty, and it falls back to the default like one
             // outside the image.
             EXPECT_DOUBLE_EQ(p.cropSettings.rotation, 0);
             EXPECT_EQ(p.cropSettings.cropRect, defaults.cropRect);
         }},
        {"negative quarter turn stays",
         "<cropPreset><cropSettings><rotation>-90</rotation></cropSettings></cropPreset>",
         [](const CropPreset& p) { EXPECT_DOUBLE_EQ(p.cropSettings.rotation, -90); }},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        SharedCropPreset p = read(c.xml);
        // The reader must return a preset for every row, and the check below dereferences it.
        ASSERT_TRUE(p);
        c.check(*p);
    }
}

TEST(CropPreset, CheckedReadRejectsWhatIsNoCropPreset) {
    QTemporaryDir dir;
    // Writes the content under the temporary folder and returns the path. The file object closes
    // as the helper ends, so the data is on disk before a reader opens it.
    auto file = [&](const char* name, const QByteArray& content) {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    };
    QString error;
    // A file that cannot be opened gives null in both forms; the checked form also says why.
    EXPECT_FALSE(CropPreset::fromFile(dir.filePath("missing.crop")));
    EXPECT_FALSE(CropPreset::fromFileChecked(dir.filePath("missing.crop"), &error));
    EXPECT_FALSE(error.isEmpty());

    const QString empty = file("empty.crop", "");
    // The lenient form answers an empty file with a default preset without names, so a non-null
    // result does not prove that the file held one. The checked form refuses the same file.
    SharedCropPreset lenient = CropPreset::fromFile(empty);
    ASSERT_TRUE(lenient);
    EXPECT_TRUE(lenient->names.isEmpty());
    EXPECT_FALSE(CropPreset::fromFileChecked(empty, &error));

    EXPECT_FALSE(CropPreset::fromFileChecked(file("root.crop", "<preset/>"), &error));
    EXPECT_TRUE(error.contains("preset"));
    EXPECT_FALSE(CropPreset::fromFileChecked(
        file("broken.crop", "<cropPreset><names><name>x</names></cropPreset>"), &error));
    // Well formed as far as it goes, but it ends too early; the checked form needs the document to
    // be complete.
    EXPECT_FALSE(CropPreset::fromFileChecked(file("cut.crop", "<cropPreset><names>"), &error));
    // A document type declaration (here one entity used 100 times) is refused, not expanded.
    const QString entities = LMV_TEST_DATA_DIR "/malformed/entity-expansion.crop";
    // The message of an earlier failure is still in the string, so it is cleared to make sure the
    // text checked below comes from this call.
    error.clear();
    EXPECT_FALSE(CropPreset::fromFileChecked(entities, &error));
    EXPECT_TRUE(error.contains("document type declaration")) << error.toStdString();
    SharedCropPreset unexpanded = CropPreset::fromFile(entities);
    ASSERT_TRUE(unexpanded);
    // The lenient form does return a preset here, but nothing from the document's names gets into
    // it.
    EXPECT_TRUE(unexpanded->names.isEmpty());
    // The counterpart to the refusals: a small, complete file passes the checked form.
    SharedCropPreset good = CropPreset::fromFileChecked(
        file("good.crop", "<cropPreset><names><name locale=\"user\">G</name></names></cropPreset>"),
        &error);
    ASSERT_TRUE(good);
    EXPECT_EQ(good->name(), "G");
}

TEST(CropPreset, SaveCreatesTheFolderAndKeepsTheOldFileOnFailure) {
    QTemporaryDir dir;
    CropPreset p;
    p.names = {{"user", "S"}};
    const QString path = dir.filePath("a/b/S.crop");
    // Neither "a" nor "b" exists yet, so saving has to make both folders.
    ASSERT_TRUE(p.save(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray first = f.readAll();
    f.close();
    // The file holds the bytes of toXml and nothing more: no XML declaration and no newline at the
    // end.
    EXPECT_EQ(first, written(p));
    EXPECT_FALSE(first.endsWith('\n'));
    EXPECT_FALSE(first.startsWith("<?xml"));

    // A path taken by a folder cannot be replaced: the write fails with a reason.
    QDir().mkpath(dir.filePath("a/b/Folder.crop"));
    QString error;
    EXPECT_FALSE(p.save(dir.filePath("a/b/Folder.crop"), &error));
    EXPECT_FALSE(error.isEmpty());
    // The failed write must leave what was at the path in place.
    EXPECT_TRUE(QFileInfo(dir.filePath("a/b/Folder.crop")).isDir());

    // A parent that is a file cannot be made.
    EXPECT_FALSE(p.save(path + "/under-a-file.crop", &error));
}

TEST(CropPreset, CloneIsAFreeCopy) {
    CropPreset source;
    source.builtIn = true;
    source.kind = CropPreset::HeadCropKind;
    source.headCropProperties.headSize = 2.5;
    source.names = {{"user", "B"}};
    source.filePath = "/somewhere/B.crop";
    SharedCropPreset copy = source.clone();
    // The copy takes over the settings and names but not the built-in mark or the path, so it is
    // an ordinary preset with no file of its own.
    EXPECT_FALSE(copy->builtIn);
    EXPECT_TRUE(copy->filePath.isEmpty());
    EXPECT_EQ(copy->kind, CropPreset::HeadCropKind);
    EXPECT_DOUBLE_EQ(copy->headCropProperties.headSize, 2.5);
    // Renaming the copy must not reach the source, which shows that the two do not share their
    // names.
    copy->setName("C", "user");
    EXPECT_EQ(source.name(), "B");
}

}  // namespace
