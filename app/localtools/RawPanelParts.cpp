/*
 * Builds the header row and the text labels of the RAW panels. A header takes two steps: build()
 * makes its widgets under one frame, and finish() closes the row once the caller has added any
 * buttons of its own. The eliding label works out its drawn text afresh from text() and the
 * current size, and painting, the elision test and the tool tip all use that one result.
 */
#include "RawPanelParts.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QVariant>

#include "RawLensCorrection.h"

RawPanelHeader RawPanelHeader::build(QWidget* parent, const QString& title) {
    RawPanelHeader h;
    h.frame = new QFrame(parent);
    h.frame->setObjectName(QStringLiteral("frame"));
    h.frame->setFrameShape(QFrame::NoFrame);
    h.frame->setLineWidth(0);
    h.frame->setProperty("isGroup", true);
    h.layout = new QHBoxLayout(h.frame);
    h.layout->setObjectName(QStringLiteral("horizontalLayout"));
    h.layout->setSpacing(8);
    h.layout->setContentsMargins(0, 0, 0, 0);

    h.showButton = new QToolButton(h.frame);
    h.showButton->setObjectName(QStringLiteral("showButton"));
    h.showButton->setCheckable(true);
    h.showButton->setChecked(true);
    h.showButton->setArrowType(Qt::DownArrow);
    h.showButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    h.showButton->setIconSize(QSize(10, 10));
    h.showButton->setMaximumHeight(20);
    h.showButton->setStyleSheet(QStringLiteral("text-align: left; border: none;"));
    h.layout->addWidget(h.showButton);

    h.pushButton = new QPushButton(title, h.frame);
    h.pushButton->setObjectName(QStringLiteral("pushButton"));
    h.pushButton->setFlat(true);
    h.pushButton->setStyleSheet(QStringLiteral("background:transparent;border:0;"));
    h.pushButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    h.layout->addWidget(h.pushButton, 1);

    h.helpButton = new QPushButton(h.frame);
    h.helpButton->setObjectName(QStringLiteral("helpButton"));
    h.helpButton->setIcon(QIcon(QStringLiteral(":/Style/Images/info.svg")));
    h.helpButton->setStyleSheet(QStringLiteral("outline:none;border:none;"));

    h.rawRadioButton = new QRadioButton(h.frame);
    h.rawRadioButton->setObjectName(QStringLiteral("RawRadioButton"));
    // Radio buttons are auto-exclusive by default, so a checked one among several under the same
    // parent cannot be clicked off; with this off the switch toggles on its own, whatever else is
    // put into the frame.
    h.rawRadioButton->setAutoExclusive(false);
    // A click on the title becomes a click on the arrow button, so both toggle one check state and
    // a listener on the arrow hears either.
    QObject::connect(h.pushButton, &QPushButton::clicked, h.showButton, &QToolButton::click);
    return h;
}

void RawPanelHeader::finish() {
    layout->addWidget(helpButton);
    layout->addWidget(rawRadioButton);
}

QLabel* rawPanelLabel(QWidget* parent, const char* objectName, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(objectName));
    label->setWordWrap(true);
    return label;
}

QSize ElidedLabel::minimumSizeHint() const {
    const QSize whole = QLabel::minimumSizeHint();
    const QMargins margins = contentsMargins();
    // Three ellipses are the least width asked for, unless the text needs less: with a 10 px
    // ellipsis and no margins, a 200 px text gives 30 and a 20 px text gives 20.
    const int ellipsis = fontMetrics().horizontalAdvance(QStringLiteral("\u2026")) * 3;
    return QSize(qMin(whole.width(), ellipsis + margins.left() + margins.right()), whole.height());
}

QString ElidedLabel::shownText() const {
    const QRect box = contentsRect();
    const QFontMetrics fm = fontMetrics();
    if (!wordWrap()) return fm.elidedText(text(), Qt::ElideRight, box.width());
    // A height of 1 << 20 is in practice no limit, so the rectangle reports the height that the
    // wrapped text needs.
    const QRect wrapped =
        fm.boundingRect(QRect(0, 0, box.width(), 1 << 20), Qt::TextWordWrap, text());
    if (wrapped.height() <= box.height()) return text();
    QStringList lines = text().split(QLatin1Char('\n'));
    for (QString& line : lines) line = fm.elidedText(line, Qt::ElideRight, box.width());
    return lines.join(QLatin1Char('\n'));
}

bool ElidedLabel::isElided() const {
    return shownText() != text();
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QString shown = shownText();
    // Shortened lines are already cut to the width, so wrapping is left on only while the whole
    // text is drawn.
    const int flags = int(alignment()) | (wordWrap() && shown == text() ? Qt::TextWordWrap : 0);
    style()->drawItemText(&painter, contentsRect(), flags, palette(), isEnabled(), shown,
                          foregroundRole());
}

bool ElidedLabel::event(QEvent* event) {
    // A tool tip set by the caller takes precedence and is left to QLabel.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (isElided())
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

// An empty lens name comes back unchanged, so a photograph without one gets no note.
QString rawLensText(const char* context, const QString& camera, const QString& lens) {
    if (lens.isEmpty() || rawlens::hasProfile(camera.toStdString(), lens.toStdString()))
        return lens;
    return lens + QLatin1Char('\n') +
           QCoreApplication::translate(context, "not in the lens database");
}
