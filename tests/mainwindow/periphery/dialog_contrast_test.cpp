// The texts of the progress and print dialogs in the program's look: each is readable against
// its own background, with a contrast of at least 4.5 to 1.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QHash>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "../../support/program_look.h"

namespace {

// The contrast of the text a widget shows: within its area of the window's picture, the most
// common colour is its background and the colour farthest from it in contrast its text.
double textContrast(QWidget* window, QWidget* widget) {
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Inside its frame: a button's border and the dialog around it are no text.
    const QRect area =
        QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()).adjusted(4, 4, -4, -4);
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++counts[shot.pixel(x, y) | 0xFF000000];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, test_support::contrast(background, it.key()));
    return best;
}

void expectReadable(QWidget* window, const QList<QWidget*>& texts, const char* where) {
    for (QWidget* text : texts) {
        ASSERT_TRUE(text) << where;
        EXPECT_GE(textContrast(window, text), 4.5)
            << where << ": " << text->metaObject()->className() << " \""
            << (qobject_cast<QLabel*>(text) ? qobject_cast<QLabel*>(text)->text()
                                            : qobject_cast<QPushButton*>(text)->text())
                   .toStdString()
            << "\"";
    }
}

}  // namespace

TEST(DialogContrast, TheProgressDialogsTextAndCancelAreReadable) {
    test_support::ProgramLook look;
    for (const char* text : {"Processing files...", "Saving images..."}) {
        QProgressDialog dialog(QString::fromLatin1(text), QStringLiteral("Cancel"), 0, 4);
        dialog.setValue(1);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QApplication::processEvents();
        QList<QWidget*> texts;
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (!label->text().isEmpty()) texts << label;
        texts << dialog.findChild<QPushButton*>();
        ASSERT_EQ(texts.size(), 2) << text;
        expectReadable(&dialog, texts, text);
    }
}

TEST(DialogContrast, ThePrintDialogsButtonsAreReadable) {
    test_support::ProgramLook look;
    QPrinter printer;
    QPrintDialog dialog(&printer);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QApplication::processEvents();
    auto* box = dialog.findChild<QDialogButtonBox*>();
    ASSERT_TRUE(box);
    QList<QWidget*> texts;
    for (QAbstractButton* button : box->buttons())
        if (button->isVisible()) texts << button;
    ASSERT_GE(texts.size(), 2);
    expectReadable(&dialog, texts, "print dialog");
}
