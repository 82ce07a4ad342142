/*
 * Draws and sizes film-strip items from the thumbnail cached under the item's display text, and
 * asks FilmStripThumbsCache for one when a readable item has none. The failure reason stored on
 * the item chooses between the broken and the loading placeholder and takes the save button away.
 * Painting and hit testing share one geometry, buttonRect, so drawn icons and reacting areas stay
 * in step. A mouse move sets the tool tip; a release is emitted as a signal of the shared cache
 * and carries just the row.
 */
#include "FilmStripItemDelegate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QScreen>
#include <QSvgRenderer>

#include "Environment.h"
#include "FilmStripThumbsCache.h"

namespace {

constexpr int kButtonSize = 16;
constexpr int kButtonTop = 8;

// The edition whose log is named so has no save button.
bool hasSaveButton() {
    return Environment::logFileName() != QLatin1String("Sorvel2LR");
}

void drawSvg(QPainter* painter, const QString& file, const QRect& box) {
    QSvgRenderer svg(file);
    svg.render(painter, box);
}

}  // namespace

FilmStripItemDelegate::FilmStripItemDelegate(QSharedPointer<FilmStripThumbsCache> cache,
                                             QObject* parent)
    : QAbstractItemDelegate(parent), m_cache(std::move(cache)) {
    m_loading = QIcon(QStringLiteral(":/Style/Images/loading.svg"))
                    .pixmap(Environment::thumbnailSize(), QIcon::Normal, QIcon::Off);
    // A ratio of 1 makes the pixmap's size count in raw pixels, the unit in which paint centres it
    // on the placeholder.
    m_loading.setDevicePixelRatio(1);
    m_broken = QIcon(QStringLiteral(":/Style/Images/broken-image.svg"))
                   .pixmap(Environment::thumbnailSize(), QIcon::Normal, QIcon::Off);
    m_broken.setDevicePixelRatio(1);
}

FilmStripItemDelegate::~FilmStripItemDelegate() = default;

// Offsets count back from the item's right edge. With an item from x 0 to 199, save, close and
// reveal start at 179, 159 and 139; without a save button, close and reveal move to 179 and 159.
// The top is a fixed 8 and does not depend on the item.
QRect FilmStripItemDelegate::buttonRect(Button button, const QRect& item) {
    int offset = 0;
    const bool save = hasSaveButton();
    switch (button) {
        case SaveButton:
            if (!save) return QRect();
            offset = 20;
            break;
        case CloseButton:
            offset = save ? 40 : 20;
            break;
        case RevealButton:
            offset = save ? 60 : 40;
            break;
        case NoButton:
            return QRect();
    }
    return QRect(item.right() - offset, kButtonTop, kButtonSize, kButtonSize);
}

FilmStripItemDelegate::Button FilmStripItemDelegate::buttonAt(const QPoint& pos,
                                                              const QRect& item) {
    // A missing button has a null box, which contains no point, so it is never hit.
    for (Button button : {SaveButton, CloseButton, RevealButton})
        if (buttonRect(button, item).contains(pos)) return button;
    return NoButton;
}

void FilmStripItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const QSize t = Environment::thumbnailSize();
    const QRect r = option.rect;
    const QString key = index.data(Qt::DisplayRole).toString();
    const bool unreadable = !index.data(FailureRole).toString().isEmpty();
    QPixmap pixmap;
    if (unreadable || !QPixmapCache::find(key, &pixmap)) {
        // The placeholder is only drawn; the cache makes the thumbnail.
        const QScreen* screen = QGuiApplication::primaryScreen();
        const qreal dpr = screen ? screen->devicePixelRatio() : 1.0;
        // Sized in device pixels and given its ratio only after drawing: a 120 x 80 thumbnail at
        // ratio 2 is a 240 x 160 canvas, where an 80 x 80 picture lands at (80, 40).
        pixmap = QPixmap(qRound(t.width() * dpr), qRound(t.height() * dpr));
        pixmap.fill(Qt::transparent);
        {
            const QPixmap& shown = unreadable ? m_broken : m_loading;
            QPainter placeholder(&pixmap);
            placeholder.drawPixmap((pixmap.width() - shown.width()) / 2,
                                   (pixmap.height() - shown.height()) / 2, shown);
        }
        pixmap.setDevicePixelRatio(dpr);
        // Repaints ask again; the cache ignores the request while a task for this item is pending.
        if (!unreadable) m_cache->cacheImageAsync(key, index);
    }

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal d = pixmap.devicePixelRatio();
    const qreal w = pixmap.width() / d;
    const qreal h = pixmap.height() / d;
    // Centres the picture in the thumbnail height: 60 high in 80 gives y 11.
    const QRectF place(r.left() + 1, (t.height() - h) / 2 + 1, w, h);
    {
        QPainterPath clip;
        clip.addRoundedRect(place, 4, 4);
        // The clip rounds the picture's corners and must be undone before the border, whose
        // 2-pixel pen reaches outside it.
        painter->save();
        painter->setClipPath(clip);
        painter->drawPixmap(place.topLeft(), pixmap);
        painter->restore();
    }
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    QPen border(QColor(selected ? "#03C7A7" : "#21232A"), 2, Qt::SolidLine, Qt::SquareCap,
                Qt::BevelJoin);
    painter->setPen(border);
    painter->setBrush(Qt::NoBrush);
    // The border spans the full thumbnail height even when the picture is lower.
    painter->drawRoundedRect(QRectF(r.left() + 1, 1, w, t.height()), 4, 4);

    if (option.state.testFlag(QStyle::State_MouseOver)) {
        if (hasSaveButton() && !unreadable)
            drawSvg(painter, QStringLiteral(":/Style/Images/save.svg"), buttonRect(SaveButton, r));
        drawSvg(painter, QStringLiteral(":/Style/Images/close.svg"), buttonRect(CloseButton, r));
        drawSvg(painter, QStringLiteral(":/Style/Images/folder_icon.svg"),
                buttonRect(RevealButton, r));
    }
    painter->restore();
}

// Gives the fixed thumbnail size for square strips and unreadable files, otherwise the cached
// pixmap's logical width. Without a pixmap it requests one and estimates from the remembered
// aspect: height 80 and aspect 1.5 give 120, and an unknown aspect, read as 0, gives the default
// width.
QSize FilmStripItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const QSize t = Environment::thumbnailSize();
    if (Environment::squareThumbnailsInFilmStrip()) return t;
    const QString key = index.data(Qt::DisplayRole).toString();
    if (!index.data(FailureRole).toString().isEmpty()) return t;
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return QSize(qRound(pixmap.width() / pixmap.devicePixelRatio()), t.height());
    m_cache->cacheImageAsync(key, index);
    const double aspect = Environment::aspectsCache.value(key, 0.0);
    return QSize(aspect > 0 ? qRound(t.height() * aspect) : t.width(), t.height());
}

bool FilmStripItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                        const QStyleOptionViewItem& option,
                                        const QModelIndex& index) {
    const auto* mouse = dynamic_cast<QMouseEvent*>(event);
    const QString failure = index.data(FailureRole).toString();
    // A file that cannot be read has nothing to save.
    auto pressed = [&](const QPoint& pos) {
        const Button button = buttonAt(pos, option.rect);
        return button == SaveButton && !failure.isEmpty() ? NoButton : button;
    };
    if (mouse && event->type() == QEvent::MouseMove) {
        const QString path = index.data(Qt::DisplayRole).toString();
        QString tip;
        switch (pressed(mouse->localPos().toPoint())) {
            case SaveButton:
                tip = QCoreApplication::translate("QAbstractItemDelegate", "Save file");
                break;
            case CloseButton:
                tip = QCoreApplication::translate("QAbstractItemDelegate", "Close image");
                break;
            case RevealButton:
                tip =
                    QCoreApplication::translate("QAbstractItemDelegate", "Reveal image in Finder");
                break;
            case NoButton:
                tip = QStringLiteral("<p>%1</p>").arg(path.toHtmlEscaped());
                if (!failure.isEmpty())
                    tip += QStringLiteral("<p>%1</p>")
                               .arg(QCoreApplication::translate("QAbstractItemDelegate",
                                                                "This file cannot be read: %1")
                                        .arg(failure)
                                        .toHtmlEscaped());
                break;
        }
        // Writing a role makes the model announce a change and the view refresh the item, so an
        // unchanged tip is not written again on each move.
        if (model && index.data(Qt::ToolTipRole).toString() != tip)
            model->setData(index, tip, Qt::ToolTipRole);
        return true;
    }
    if (mouse && event->type() == QEvent::MouseButtonRelease) {
        const int row = index.row();
        switch (pressed(mouse->localPos().toPoint())) {
            case SaveButton:
                emit m_cache->download_film_strip_item(row);
                break;
            case CloseButton:
                emit m_cache->close_film_strip_item(row);
                break;
            case RevealButton:
                emit m_cache->open_by_image_path(row);
                break;
            case NoButton:
                // A release beside the buttons asks for this image; the selection follows when the
                // manager reports its new current index.
                emit m_cache->changeImage(row);
                break;
        }
        return true;
    }
    // Pressing never selects by itself: the current item follows the open-file manager.
    event->ignore();
    return true;
}
