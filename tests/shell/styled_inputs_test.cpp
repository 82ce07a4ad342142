// The styled inputs and the preset-group combo box, offscreen.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include "CustomPresetGroupComboBox.h"
#include "PresetGroup.h"
#include "StyledInputs.h"

// Drives the text inputs and combo boxes by key events, setters and Qt properties, and reads the
// result from style sheet strings, signal spies and rendered pixels. Emptiness and error state are
// independent inputs to a field's look: the first picks the text colour, the second is a property
// that style sheet selectors can match. The badge helpers are tested on a bare image first, then
// through the combo box that carries groups as item data.
TEST(StyledInputs, TextColourFollowsEmptinessAndErrorStateChangesOnce) {
    CustomLineEdit line;
    EXPECT_EQ(line.styleSheet(), "color: #9F9F9F;");
    QTest::keyClick(&line, Qt::Key_A);
    EXPECT_EQ(line.styleSheet(), "color: #DFDFDF;");
    line.clear();
    EXPECT_EQ(line.styleSheet(), "color: #9F9F9F;");

    QSignalSpy changed(&line, &CustomLineEdit::hasErrorChanged);
    line.setHasError(true);
    line.setHasError(true);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed[0][0].toBool());
    EXPECT_TRUE(line.property("hasError").toBool());
    line.setText("x");  // text changes never touch the error state
    EXPECT_TRUE(line.hasError());
    line.setHasError(false);
    EXPECT_EQ(changed.count(), 2);

    CustomPlainTextEdit text;
    EXPECT_EQ(text.styleSheet(), "color: #9F9F9F;");
    text.setPlainText("note");
    EXPECT_EQ(text.styleSheet(), "color: #DFDFDF;");
    QSignalSpy textChanged(&text, &CustomPlainTextEdit::hasErrorChanged);
    text.setProperty("hasError", true);  // the property goes through setHasError
    EXPECT_TRUE(text.hasError());
    EXPECT_EQ(textChanged.count(), 1);
}

TEST(StyledInputs, ErrorStateIsSeenByTheStyleSheet) {
    QWidget host;
    CustomLineEdit line;
    // The constructor leaves a colour rule on the widget itself; emptying it leaves the host's two
    // rules to decide the look.
    line.setStyleSheet(QString());
    host.setStyleSheet(
        "CustomLineEdit { background: rgb(0, 0, 255); }"
        "CustomLineEdit[hasError=\"true\"] { background: rgb(255, 95, 95); }");
    line.setParent(&host);
    host.resize(100, 40);
    line.resize(100, 40);
    host.show();
    const auto centre = [&] { return line.grab().toImage().pixelColor(50, 20); };
    const QColor before = centre();
    line.setHasError(true);
    const QColor after = centre();
    // Qt does not re-evaluate property selectors by itself when a property changes on a polished
    // widget, so a setter that only stored the flag would leave both colours equal.
    EXPECT_NE(before, after);
    EXPECT_EQ(after, QColor(255, 95, 95));
}

TEST(StyledInputs, ComboBoxPlaceholderIsDimmedOnceTheLineEditExists) {
    CustomComboBox box;
    box.setEditable(true);  // as the forms do, in the same step
    const QColor dimmed(0xD4, 0xDB, 0xDF, 0x80);
    // The colour is set in a deferred step, so the event loop has to run; the line edit exists
    // only because the box was made editable first.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return box.lineEdit()->palette().color(QPalette::Active, QPalette::PlaceholderText) ==
               dimmed;
    }));
    // Destroyed before the deferred step: nothing happens.
    { CustomComboBox gone; }
    QCoreApplication::processEvents();
}

TEST(StyledInputs, OnlyCategoryGroupsGetTheBadge) {
    PresetGroup category(QStringLiteral("Portraits"));
    category.setCategoryGroup(true);
    PresetGroup plain(QStringLiteral("Mine"));
    QImage image(300, 40, QImage::Format_ARGB32);
    // Grey and white pixels have equal red and green, so asking for green more than 30 above red
    // counts coloured pixels only: white gives 255 > 285, which is false.
    const auto greenPixels = [&](const PresetGroup& group) {
        image.fill(Qt::black);
        QPainter painter(&image);
        const QRect badge = presetgroupbadge::drawGroup(&painter, image.rect(), &group);
        painter.end();
        int green = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).green() > image.pixelColor(x, y).red() + 30) ++green;
        return std::make_pair(badge, green);
    };
    const auto [badge, green] = greenPixels(category);
    EXPECT_FALSE(badge.isEmpty());
    EXPECT_EQ(badge.top(), 7);
    EXPECT_GT(badge.left(), 7);
    EXPECT_GT(green, 0);
    const auto [noBadge, noGreen] = greenPixels(plain);
    EXPECT_TRUE(noBadge.isEmpty());
    EXPECT_EQ(noGreen, 0);

    CustomPresetGroupComboBox box;
    // The item data is a bare pointer to a local; the group is declared before the box and so
    // outlives it.
    box.addItem(category.name(), QVariant::fromValue<PresetGroup*>(&category));
    box.addItem(QStringLiteral("no group"));
    EXPECT_EQ(presetgroupbadge::groupOf(box.itemData(0, Qt::UserRole)), &category);
    EXPECT_EQ(presetgroupbadge::groupOf(box.itemData(1, Qt::UserRole)), nullptr);
    box.resize(200, 28);
    box.setCurrentIndex(0);
    EXPECT_FALSE(box.grab().isNull());
    box.setCurrentIndex(1);
    EXPECT_FALSE(box.grab().isNull());
}
