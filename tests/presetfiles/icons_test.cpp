/*
 * Checks the icons drawn for presets by rendering them and looking at pixels. Two generators are
 * covered, one drawing the initials of a name at 32 by 32 and one drawing SVG bytes at 64 by 64,
 * followed by the rules by which Preset picks between them. Each icon has an Off state in white
 * and an On state in the highlight colour. Preset keeps its icon once made, so the tests call
 * clearIcon() before expecting a changed source to show.
 */
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

#include "Preset.h"
#include "PresetIconGenerator.h"

namespace {

// Converted to plain ARGB32 so that colours are read without premultiplied alpha.
QImage state(const QIcon& icon, QIcon::State s, QSize size) {
    return icon.pixmap(size, QIcon::Normal, s).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Counts the pixels whose colour is close to `color` and mostly opaque.
int pixelsNear(const QImage& image, QColor color) {
    // Each channel may differ by up to 39, which admits slight blending, while faint edge pixels
    // fail the alpha test. White and #46D2F2 cannot both match one pixel: their red values are 255
    // and 70, which is 185 apart.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 200 && std::abs(c.red() - color.red()) < 40 &&
                std::abs(c.green() - color.green()) < 40 && std::abs(c.blue() - color.blue()) < 40)
                ++count;
        }
    return count;
}

bool fullyTransparent(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() != 0) return false;
    return true;
}

// The rectangle fills the whole canvas, so the centre pixel tells the colour of the icon. The
// upper-case spelling of the fill matters, as the recolouring test shows.
const QByteArray kWhiteSquare =
    "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
    "<rect x='0' y='0' width='10' height='10' fill='#FFFFFF'/></svg>";

}  // namespace

TEST(PresetIcons, Initials) {
    // At most three initials are taken, in upper case. Repeated blanks do not produce empty words,
    // and a name of blanks alone gives an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"warm soft portrait", "WSP"},
        {"one two three four five", "OTT"},
        {"single", "S"},
        {"two  blanks", "TB"},
        {"   ", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PresetIconGenerator::initials(c.first), c.second) << c.first;
}

TEST(PresetIcons, InitialsIconIsWhiteOffAndHighlightedOn) {
    PresetIconGenerator generator("warm portrait");
    generator.setHighlightColor(kPresetIconHighlightColor);
    const QIcon icon = generator.icon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(generator.size(), QSize(32, 32));
    const QImage off = state(icon, QIcon::Off, QSize(32, 32));
    const QImage on = state(icon, QIcon::On, QSize(32, 32));
    EXPECT_EQ(off.size(), QSize(32, 32));
    EXPECT_GT(pixelsNear(off, Qt::white), 5);
    EXPECT_EQ(pixelsNear(off, QColor("#46D2F2")), 0);
    EXPECT_GT(pixelsNear(on, QColor("#46D2F2")), 5);
    EXPECT_EQ(pixelsNear(on, Qt::white), 0);
    // The corner stays transparent, so the letters have no background behind them.
    EXPECT_EQ(off.pixelColor(0, 0).alpha(), 0);

    // Drawn once: later changes do not alter the cached icon.
    generator.setName("x");
    EXPECT_EQ(generator.icon().cacheKey(), icon.cacheKey());

    PresetIconGenerator blank("   ");
    EXPECT_TRUE(fullyTransparent(state(blank.icon(), QIcon::Off, QSize(32, 32))));
}

TEST(PresetIcons, SvgRecoloursOnlyExactUpperCaseWhite) {
    PresetSvgIconGenerator generator(kWhiteSquare);
    generator.setHighlightColor("#46D2F2");
    const QIcon icon = generator.icon();
    EXPECT_EQ(generator.size(), QSize(64, 64));
    const QImage off = state(icon, QIcon::Off, QSize(64, 64));
    const QImage on = state(icon, QIcon::On, QSize(64, 64));
    EXPECT_EQ(off.pixelColor(32, 32), QColor(Qt::white));
    EXPECT_EQ(on.pixelColor(32, 32), QColor("#46D2F2"));

    QByteArray lower = kWhiteSquare;
    // The same colour in lower case is not replaced, so the On state of this icon remains white.
    lower.replace("#FFFFFF", "#ffffff");
    PresetSvgIconGenerator lowerCase(lower);
    lowerCase.setHighlightColor("#46D2F2");
    EXPECT_EQ(state(lowerCase.icon(), QIcon::On, QSize(64, 64)).pixelColor(32, 32),
              QColor(Qt::white));
}

TEST(PresetIcons, SvgWithoutBytesIsNullAndInvalidSvgIsTransparent) {
    EXPECT_TRUE(PresetSvgIconGenerator(QByteArray()).icon().isNull());
    EXPECT_TRUE(PresetSvgIconGenerator(QString("/nonexistent/icon.svg")).icon().isNull());

    // Bytes that are present but are no SVG still give a usable icon object, only with nothing
    // drawn; a null icon is kept for the case of no bytes at all.
    PresetSvgIconGenerator garbage(QByteArray("not an svg"));
    const QIcon icon = garbage.icon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(fullyTransparent(state(icon, QIcon::Off, QSize(64, 64))));
    EXPECT_TRUE(fullyTransparent(state(icon, QIcon::On, QSize(64, 64))));
}

TEST(PresetIcons, PresetChoosesItsSource) {
    Preset preset;
    preset.setName("soft warm light", "en");
    QIcon icon = preset.icon();
    EXPECT_EQ(state(icon, QIcon::Off, QSize(32, 32)).size(), QSize(32, 32));
    // The size reveals the source: 32 means initials, 64 means SVG.
    EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(32, 32)});
    EXPECT_EQ(preset.icon().cacheKey(), icon.cacheKey());  // cached
    EXPECT_GT(pixelsNear(state(preset.generateIcon(QString()), QIcon::On, QSize(32, 32)),
                         QColor(kPresetIconHighlightColor)),
              5);

    // An "svg" anywhere wins over a "builtIn" before it.
    preset.iconRepresentations = {{"builtIn", ":/Style/dialog-styles.css"}, {"svg", kWhiteSquare}};
    // Without this, icon() would return the cached initials.
    preset.clearIcon();
    icon = preset.icon();
    EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(64, 64)});
    EXPECT_EQ(state(icon, QIcon::On, QSize(64, 64)).pixelColor(32, 32), QColor("#46D2F2"));

    // Built-in icons come only from the compiled-in resources.
    QTemporaryDir dir;
    QFile file(dir.filePath("white.svg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kWhiteSquare);
    // Closing flushes the bytes to disk, so the null icon below is due to the location and not to
    // an empty file.
    file.close();
    preset.iconRepresentations = {{"builtIn", file.fileName().toUtf8()}};
    EXPECT_TRUE(preset.generateIcon(QString()).isNull());
    // The path is 25 characters, and 30 takes in the zero byte and "junk" as well. The path is cut
    // at the zero byte and the resource is found; as with the garbage bytes, contents that are no
    // SVG still give an icon that is not null.
    preset.iconRepresentations = {{"builtIn", QByteArray(":/Style/dialog-styles.css\0junk", 30)}};
    EXPECT_FALSE(preset.generateIcon(QString()).isNull());

    // Empty bytes: no icon and no initials, and icon() tries again each time.
    preset.iconRepresentations = {{"svg", QByteArray()}};
    preset.clearIcon();
    EXPECT_TRUE(preset.icon().isNull());
    // No clearIcon() here on purpose: the null result was not cached, so the new bytes are picked
    // up at once.
    preset.iconRepresentations = {{"svg", kWhiteSquare}};
    EXPECT_FALSE(preset.icon().isNull());

    // One byte more than 1 MiB, 1048577 in all, is refused with a null icon, unlike the short
    // invalid data above.
    preset.iconRepresentations = {{"svg", QByteArray((1 << 20) + 1, ' ')}};
    EXPECT_TRUE(preset.generateIcon(QString()).isNull());
    preset.setAutoGenerateIcon(false);
    preset.clearIcon();
    EXPECT_TRUE(preset.icon().isNull());
}
