// FilmStripItemDelegate: paints a film-strip thumbnail (or the loading picture while the cache
// makes it) with its border and, under the pointer, the save, close and reveal buttons; turns
// releases on them into the cache's button signals.
#ifndef KESTRUM_FILMSTRIPITEMDELEGATE_H
#define KESTRUM_FILMSTRIPITEMDELEGATE_H

#include <QAbstractItemDelegate>
#include <QPixmap>
#include <QRect>
#include <QSharedPointer>

class FilmStripThumbsCache;

class FilmStripItemDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    enum Button { NoButton, SaveButton, CloseButton, RevealButton };

    FilmStripItemDelegate(QSharedPointer<FilmStripThumbsCache> cache, QObject* parent);
    ~FilmStripItemDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // The 16 x 16 box of a button on an item, null when this edition has no such button.
    static QRect buttonRect(Button button, const QRect& item);
    static Button buttonAt(const QPoint& pos, const QRect& item);

private:
    QSharedPointer<FilmStripThumbsCache> m_cache;
    QPixmap m_loading;
};

#endif
