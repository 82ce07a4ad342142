// FilmStripItemDelegate: paints a film-strip thumbnail (or the loading picture while the cache
// makes it, or a broken picture for a file that cannot be read) with its border and, under the
// pointer, the save, close and reveal buttons; turns releases on them into the cache's button
// signals. A file that cannot be read has no save button, and its tool tip says why.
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
    // Why the item's file cannot be read; an item without it is readable.
    static constexpr int FailureRole = Qt::UserRole + 1;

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
    QPixmap m_broken;
};

#endif
