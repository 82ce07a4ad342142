// The message box: buttons by type, their order, what exec() returns, links.
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "MessageBoxDialog.h"

namespace {
using B = MessageBoxDialog::ButtonType;

// The shown buttons from left to right, as the layout holds them.
QList<B> shownOrder(MessageBoxDialog& box) {
    box.show();
    QList<QPair<int, B>> placed;
    for (int t = 1; t <= 4; ++t) {
        QPushButton* b = box.buttonTypeToButton(B(t));
        if (b->isVisible()) placed.append({b->mapTo(&box, QPoint()).x(), B(t)});
    }
    std::sort(placed.begin(), placed.end());
    QList<B> order;
    for (const auto& p : placed) order << p.second;
    return order;
}

// Runs exec() and acts on the box once it is shown.
int runWith(MessageBoxDialog& box, std::function<void()> action) {
    QTimer::singleShot(0, &box, action);
    return box.exec();
}
}  // namespace

TEST(MessageBox, ButtonsStandInTypeOrderWithTheCallersTexts) {
    const struct {
        QMap<B, QString> buttons;
        QList<B> order;
    } cases[] = {
        {{{MessageBoxDialog::Delete, "Delete it"}}, {MessageBoxDialog::Delete}},
        {{{MessageBoxDialog::Ok, "Yes"}, {MessageBoxDialog::Cancel, "No"}},
         {MessageBoxDialog::Cancel, MessageBoxDialog::Ok}},
        {{{MessageBoxDialog::Ok, "A"},
          {MessageBoxDialog::Delete, "B"},
          {MessageBoxDialog::Discard, "C"},
          {MessageBoxDialog::Cancel, "D"},
          {B(7), "ignored"}},
         {MessageBoxDialog::Cancel, MessageBoxDialog::Discard, MessageBoxDialog::Delete,
          MessageBoxDialog::Ok}},
    };
    for (const auto& c : cases) {
        MessageBoxDialog box("Title", "Message", c.buttons);
        EXPECT_EQ(shownOrder(box), c.order);
        for (B type : c.order)
            EXPECT_EQ(box.buttonTypeToButton(type)->text(), c.buttons.value(type));
        EXPECT_EQ(box.width(), 425);
        box.hide();
    }
    MessageBoxDialog box("T", "M", {{MessageBoxDialog::Cancel, "x"}, {MessageBoxDialog::Ok, "y"}});
    box.resize(425, 200);
    box.show();
    // First at the left edge, last at the right edge of the row.
    QPushButton* cancel = box.buttonTypeToButton(MessageBoxDialog::Cancel);
    QPushButton* ok = box.buttonTypeToButton(MessageBoxDialog::Ok);
    EXPECT_GT(ok->mapTo(&box, QPoint()).x() - cancel->mapTo(&box, QPoint()).x(), 135 + 50);
    EXPECT_EQ(box.buttonTypeToButton(B(0)), nullptr);
    EXPECT_EQ(box.buttonTypeToButton(B(5)), nullptr);
    EXPECT_EQ(box.buttonToButtonType(ok), MessageBoxDialog::Ok);
    EXPECT_EQ(box.buttonToButtonType(nullptr), B(0));
    EXPECT_EQ(ok->property("buttonType").toString(), "dialogPrimary");
    EXPECT_EQ(cancel->property("buttonType").toString(), "dialogSecondary");
}

TEST(MessageBox, AnyButtonAcceptsAndEscapeRejectsWithType0) {
    for (int t = 1; t <= 4; ++t) {
        MessageBoxDialog box("T", "M",
                             {{MessageBoxDialog::Cancel, "c"},
                              {MessageBoxDialog::Discard, "d"},
                              {MessageBoxDialog::Delete, "x"},
                              {MessageBoxDialog::Ok, "o"}});
        const int result = runWith(box, [&] { box.buttonTypeToButton(B(t))->click(); });
        EXPECT_EQ(result, QDialog::Accepted) << t;
        EXPECT_EQ(box.clickedButtonType(), B(t));
    }
    MessageBoxDialog box("T", "M", {{MessageBoxDialog::Delete, "Delete"}});
    const int result = runWith(box, [&] { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(box.clickedButtonType(), B(0));
}

TEST(MessageBox, LinksAreReportedAndNotOpened) {
    MessageBoxDialog box("T", "See <a href=\"https://example.invalid/help\">help</a>",
                         {{MessageBoxDialog::Ok, "OK"}});
    auto* label = box.findChild<QLabel*>("messageBoxDialogMessageLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->openExternalLinks());
    QSignalSpy links(&box, &MessageBoxDialog::linkActivated);
    emit label->linkActivated("https://example.invalid/help");
    ASSERT_EQ(links.count(), 1);
    EXPECT_EQ(links[0][0].toString(), "https://example.invalid/help");
    EXPECT_EQ(box.message(), label->text());
}
