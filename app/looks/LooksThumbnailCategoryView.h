// LooksThumbnailCategoryView: the thumbnail view of the looks panel over the looks model: a
// tile per look with its rendered thumbnail, loading animation, name and tooltip; looks without
// a catalogue order (the user's own) get a button with Rename, Delete and Show in File Manager.
// A press toggles a tile's selection, and every new current look goes to the model.
#ifndef KESTRUM_LOOKSTHUMBNAILCATEGORYVIEW_H
#define KESTRUM_LOOKSTHUMBNAILCATEGORYVIEW_H

#include <QPersistentModelIndex>

#include "ThumbnailCategoryView.h"

class Look;
class QMenu;
class ThumbnailWidget;

class LooksThumbnailCategoryView : public ThumbnailCategoryView {
    Q_OBJECT
public:
    explicit LooksThumbnailCategoryView(QWidget* parent = nullptr);

    static QString generateToolTip(Look* look);
    void createThumbnailWidgetMenu(ThumbnailWidget* tile, Look* look, QPersistentModelIndex index);
    void renameThumbnailWidget(const QString& name, Look* look, QPersistentModelIndex index);
    // The menu of a tile's button, built for each click (the view keeps the last one for tests).
    QMenu* buildTileMenu(QWidget* parent, Look* look, QPersistentModelIndex index);

signals:
    void lookFavorited(Look* look, bool favorite);
    void requestRenameLooks(Look* look, QPersistentModelIndex index);
    void requestDeleteLook(Look* look, QPersistentModelIndex index);
    void requestFindLook(Look* look, QPersistentModelIndex index);

protected:
    void createThumbnailWidget(QModelIndex index) override;
    void updateThumbnailWidget(const QModelIndex& index) override;
    void setupSelectionModelConnections() override;
};

#endif
