/*
 * Draws the rows of the preset tree and turns mouse events on them into signals and menus.
 * Painting and hit testing share starRect and moreRect, so the clickable areas are where the icons
 * appear. editorEvent records in m_pointerOnStar whether the pointer is over a star and asks for a
 * repaint, and paint then picks the matching icon. Painting and tooltips share elidedText, so a
 * tooltip appears only for a name that was cut short.
 */
#include "PresetDelegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QToolTip>

#include "PresetCatalogItems.h"
#include "PresetGroup.h"
#include "PresetGroupMenu.h"
#include "PresetMenu.h"

namespace {

const QColor& groupTextColor() {
    static const QColor color(Qt::white);
    return color;
}

void renderSvg(QPainter* painter, const QString& resource, const QRect& target) {
    QSvgRenderer renderer(resource);
    renderer.render(painter, target);
}

// Relies on the model storing a PresetCatalogItem in each index's internal pointer. Indexes of a
// proxy model would not fit this cast.
PresetCatalogItem* itemOf(const QModelIndex& index) {
    return index.isValid() ? static_cast<PresetCatalogItem*>(index.internalPointer()) : nullptr;
}

QPoint rounded(const QPointF& point) {
    return point.toPoint();
}

}  // namespace

PresetDelegate::PresetDelegate(QWidget* view) : QStyledItemDelegate(view), m_view(view) {}

// The x position is fixed and ignores the row's indentation. For a row at y 50 with height 25 the
// star starts at 50 + 11 / 2 = 55.
QRect PresetDelegate::starRect(const QRect& row) {
    return QRect(15, row.top() + (row.height() - 14) / 2, 14, 14);
}

// Measured from the right edge: a row from x 0 with width 200 has right() 199, so the button
// starts at 174 and ends at 193.
QRect PresetDelegate::moreRect(const QRect& row) {
    return QRect(row.right() - 25, row.top() + (row.height() - 20) / 2, 20, 20);
}

// Answers false if the widget given to the constructor is not an item view, since there is no
// selection to ask.
bool PresetDelegate::isSelected(const QModelIndex& index) const {
    auto* view = qobject_cast<QAbstractItemView*>(m_view);
    return view && view->selectionModel() && view->selectionModel()->isSelected(index);
}

QString PresetDelegate::elidedText(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    QFont font = option.font;
    // Group names are painted at 14 pixels, so they must be measured at that size too, or they
    // would be cut at the wrong place.
    if (dynamic_cast<PresetGroupItem*>(itemOf(index))) font.setPixelSize(14);
    // The 50 pixels are the 25 left free on each side of the text rectangle in paint and
    // helpEvent; all three must change together.
    return QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                         option.rect.width() - 50);
}

void PresetDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);

    PresetCatalogItem* item = itemOf(index);
    auto* groupItem = dynamic_cast<PresetGroupItem*>(item);
    auto* presetItem = dynamic_cast<PresetItem*>(item);
    const QRect r = opt.rect;
    const bool selected = opt.state & QStyle::State_Selected;
    const bool hovered = opt.state & QStyle::State_MouseOver;
    const int viewWidth = m_view ? m_view->width() : r.right() + 1;
    // The background spans the view and not just the indented cell: a view 240 wide gives x 1 to
    // 238. The last pixel row stays free as a gap between rows.
    const QRect fill(1, r.top(), viewWidth - 2, r.height() - 1);

    if (selected || hovered) {
        painter->save();
        painter->setPen(Qt::NoPen);
        // Selection wins over hover. The hover colour is written with alpha first, so 40 hex makes
        // it about a quarter opaque.
        painter->setBrush(selected ? QColor(QStringLiteral("#029F86"))
                                   : QColor(QStringLiteral("#40717276")));
        painter->drawRect(fill);
        painter->restore();
    }

    const QRect textRect(r.left() + 25, r.top(), r.width() - 50, r.height());
    painter->save();
    if (groupItem) {
        QFont font = painter->font();
        font.setPixelSize(14);
        font.setWeight(QFont::DemiBold);  // 600 on the 100..900 scale
        painter->setFont(font);
        // A brush supplied by the model overrides the default white of group names.
        const QVariant brush = index.data(Qt::ForegroundRole);
        painter->setPen(brush.canConvert<QBrush>() ? brush.value<QBrush>().color()
                                                   : groupTextColor());
    } else {
        const QPalette::ColorRole role = selected ? QPalette::HighlightedText : QPalette::Text;
        painter->setPen(opt.palette.color(QPalette::Current, role));
        if (selected) {
            QFont font = painter->font();
            font.setWeight(QFont::DemiBold);
            painter->setFont(font);
        }
    }
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, elidedText(opt, index));
    painter->restore();

    // Only rows with children get an arrow. It starts at the same x as the star of a preset row,
    // in the space left free before the text.
    if (index.model() && index.model()->hasChildren(index)) {
        const bool expanded = opt.state & QStyle::State_Open;
        renderSvg(painter,
                  expanded ? QStringLiteral(":/Style/Images/dropdown_arrow.svg")
                           : QStringLiteral(":/Style/Images/dropdown_arrow_right.svg"),
                  QRect(15, r.top() + (r.height() - 12) / 2, 12, 12));
    }

    if (presetItem) {
        // For a preset, the mere presence of a foreground brush asks for the outline; its colour
        // is not used. editorEvent reads the same role to decide whether the preset can be
        // updated.
        if (index.data(Qt::ForegroundRole).canConvert<QBrush>()) {
            painter->save();
            painter->setPen(QPen(QColor(QStringLiteral("#029F86")), 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(fill);
            painter->restore();
        }
        // A starred preset shows its star at all times, others just a hint while hovered.
        // m_pointerOnStar is one flag for the whole delegate, so it is read for the hovered row
        // alone.
        if (index.data(Qt::UserRole + 2).toBool())
            renderSvg(painter, QStringLiteral(":/Style/Images/star.svg"), starRect(r));
        else if (hovered)
            renderSvg(painter,
                      m_pointerOnStar ? QStringLiteral(":/Style/Images/star-click.svg")
                                      : QStringLiteral(":/Style/Images/star-hover.svg"),
                      starRect(r));
    }
    if (selected || hovered)
        renderSvg(painter, QStringLiteral(":/Style/Images/dotdotdot-off.svg"), moreRect(r));
}

QSize PresetDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The fixed height of 25 leaves room for the tallest icon, the 20 pixel menu button.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 25);
}

bool PresetDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                 const QStyleOptionViewItem& option, const QModelIndex& index) {
    // The flag is cleared on each event and set again only by a press or move over a star, so
    // leaving the star or moving to another row resets it.
    const bool wasOnStar = m_pointerOnStar;
    m_pointerOnStar = false;
    PresetCatalogItem* item = itemOf(index);
    auto* groupItem = dynamic_cast<PresetGroupItem*>(item);
    auto* presetItem = dynamic_cast<PresetItem*>(item);
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
        type == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The local position is in the same coordinates as option.rect and serves the hit tests;
        // the menus further down need the screen position.
        const QPoint at = rounded(mouse->localPos());
        const QRect r = option.rect;
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseMove) && presetItem) {
            if (starRect(r).contains(at)) m_pointerOnStar = true;
            // A press or move on the menu button is reported as handled, and the menu itself opens
            // on release.
            if (moreRect(r).contains(at)) return true;
        } else if (type == QEvent::MouseButtonRelease && groupItem) {
            if (moreRect(r).contains(at)) {
                // The menu can live on the stack because display() runs it to the end before
                // returning. Its connections vanish with it.
                PresetGroupMenu menu(m_manager, m_view);
                connect(&menu, &PresetGroupMenu::appEventGenerated, this,
                        &PresetDelegate::appEventGenerated);
                menu.display(rounded(mouse->screenPos()), groupItem->group());
                return true;
            }
            // A release anywhere else on a group row counts as a click on the group.
            emit groupClicked(index);
            return true;
        } else if (type == QEvent::MouseButtonRelease && presetItem) {
            if (starRect(r).contains(at)) {
                emit presetStarred(presetItem->preset());
                // This branch returns before the dataChanged at the end, so the view is told to
                // repaint here.
                if (m_view) m_view->update();
                return true;
            }
            if (moreRect(r).contains(at)) {
                // False only for a selected preset without a foreground brush. An unselected
                // preset can be updated, and so can a selected one that has the brush.
                const bool canUpdate =
                    !isSelected(index) || index.data(Qt::ForegroundRole).canConvert<QBrush>();
                PresetMenu menu(m_manager, canUpdate, m_showExportToApi, m_view);
                connect(&menu, &PresetMenu::presetStarred, this, &PresetDelegate::presetStarred);
                connect(&menu, &PresetMenu::presetCloned, this, &PresetDelegate::presetCloned);
                connect(&menu, &PresetMenu::updatePreset, this, &PresetDelegate::updatePreset);
                connect(&menu, &PresetMenu::exportPresetToApi, this,
                        &PresetDelegate::exportPresetToApi);
                connect(&menu, &PresetMenu::appEventGenerated, this,
                        &PresetDelegate::appEventGenerated);
                menu.display(rounded(mouse->screenPos()), presetItem->preset());
                return true;
            }
        }
    }
    // Sent just when the flag flips, so moving about within a star does not repaint the row for
    // every mouse event.
    if (m_pointerOnStar != wasOnStar && model) emit model->dataChanged(index, index);
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool PresetDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                               const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (!event || !view) return false;
    // Other kinds of help keep the default handling; only tooltips are treated here.
    if (event->type() != QEvent::ToolTip)
        return QAbstractItemDelegate::helpEvent(event, view, option, index);
    PresetCatalogItem* item = itemOf(index);
    const QString full = index.data(Qt::DisplayRole).toString();
    // If the shortened text equals the full one, the row already shows the whole name and no
    // tooltip is needed.
    if (!item || elidedText(option, index) == full) return false;
    const QRect textRect(option.rect.left() + 25, option.rect.top(), option.rect.width() - 50,
                         option.rect.height());
    // The star and menu button lie mostly outside this rectangle, so the name pops up for the text
    // and not for the icons.
    if (!textRect.contains(event->pos())) return false;
    QString name;
    if (auto* groupItem = dynamic_cast<PresetGroupItem*>(item))
        name = groupItem->group()->name(QLatin1String(""));
    else if (auto* presetItem = dynamic_cast<PresetItem*>(item))
        name = presetItem->preset()->name(QLatin1String(""));
    // The html wrapper makes Qt treat the text as rich text, which can wrap long names. Escaping
    // keeps a name such as "a<b" readable as typed.
    QToolTip::showText(event->globalPos(),
                       QStringLiteral("<html>%1</html>").arg(name.toHtmlEscaped()), view);
    return true;
}
