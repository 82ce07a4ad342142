/*
 * Paints each entry as a picture with its caption over a darkened lower edge, and keeps the open
 * list aligned with the box. An entry's two pictures travel as one QIcon under Qt::UserRole:
 * addVisualItem stores it there and the delegate's paint picks the active or the normal one by the
 * mouse state. The resources and fonts are set up in the box's constructor, before anything is
 * painted.
 */
#include "VisualComboBox.h"

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

#include "ToolResources.h"
#include "ViewFonts.h"

namespace {
double primaryRatio() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the ratio counts as 1.
    return screen ? screen->devicePixelRatio() : 1.0;
}
}  // namespace

// Only the width follows the screen, and only once, at construction: a ratio of 2 gives 300 by 50.
VisualComboBoxDelegate::VisualComboBoxDelegate(QObject* parent)
    : QStyledItemDelegate(parent), m_itemSize(int(150 * primaryRatio()), 50) {}

QSize VisualComboBoxDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return m_itemSize;
}

void VisualComboBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    const QRect r = option.rect;
    painter->save();
    const QVariant data = index.data(Qt::UserRole);
    // An entry without an icon under this role still gets its band, caption and frame.
    if (data.canConvert<QIcon>()) {
        const QIcon icon = data.value<QIcon>();
        const QIcon::Mode mode =
            option.state.testFlag(QStyle::State_MouseOver) ? QIcon::Active : QIcon::Normal;
        icon.paint(painter, r, Qt::AlignCenter, mode, QIcon::Off);
    }
    painter->setFont(
        QFontDatabase().font(QStringLiteral("SF Pro Text"), QStringLiteral("normal"), 12));
    painter->setPen(Qt::NoPen);
    // The band starts at half the row's height of 50 and runs from transparent to opaque, so the
    // caption stays readable on a bright picture.
    const QPointF top(r.x() + 2, r.y() + 25);
    QLinearGradient band(top, QPointF(r.x() + 2, r.bottom()));
    band.setColorAt(0, QColor(0x2A, 0x2A, 0x2A, 0));
    band.setColorAt(1, QColor(0x2A, 0x2A, 0x2A, 255));
    painter->fillRect(QRectF(top, QPointF(r.right(), r.bottom())), band);
    painter->setPen(QColor(220, 220, 220));
    painter->drawText(QRect(r.x() + 6, r.y() + 25, r.width() - 6, r.height() - 25),
                      Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
    if (option.state.testFlag(QStyle::State_Selected)) {
        painter->setBrush(Qt::NoBrush);
        QPen pen(QColor(80, 192, 235), 3);
        pen.setJoinStyle(Qt::MiterJoin);
        painter->setPen(pen);
        // The inset keeps the 3 pixel wide pen inside the row, so no part of the frame falls on a
        // neighbouring row.
        painter->drawRect(
            QRect(QPoint(r.x() + 3, r.y() + 1), QPoint(r.right() - 4, r.bottom() - 2)));
    }
    painter->restore();
}

VisualComboBox::VisualComboBox(QWidget* parent) : QComboBox(parent) {
    initToolResources();
    installViewFonts();
    setItemDelegate(new VisualComboBoxDelegate(this));
    view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void VisualComboBox::addVisualItem(const QString& text, const QString& activeImage,
                                   const QString& normalImage) {
    QIcon icon;
    icon.addPixmap(QPixmap(activeImage), QIcon::Active, QIcon::Off);
    icon.addPixmap(QPixmap(normalImage), QIcon::Normal, QIcon::Off);
    // The entry's own icon stays empty; the pictures go in as user data, where the delegate looks
    // for them.
    addItem(QIcon(), text, QVariant::fromValue(icon));
}

void VisualComboBox::showPopup() {
    QComboBox::showPopup();
    auto* container = findChild<QFrame*>(QString(), Qt::FindChildrenRecursively);
    if (!container) return;
    // This has to follow the base call, which sizes and places the pop-up itself. Only the width
    // and the left edge are replaced; the height and the vertical position stay as Qt chose them.
    container->resize(width(), container->height());
    container->move(mapToGlobal(QPoint(0, 0)).x(), container->y());
}

QString VisualComboBox::pictureFile(const QString& group, const QString& item, bool active) {
    return QStringLiteral(":/Style/Images/LmV_UIDropdown_Images_") + group + QLatin1Char('_') +
           item + (active ? QStringLiteral("__Active") : QString()) +
           (primaryRatio() >= 2 ? QStringLiteral("@2x") : QString()) + QStringLiteral(".png");
}
