// ThumbnailCategoryView: a scroll area that shows a two-level item model as a column of
// thumbnail groups (one per top row) holding the tiles of the row's children in two columns.
// It follows the model's insertions, removals, resets and changes, owns the selection model and
// marks the selection on the widgets, and moves the current index with the arrow keys. The
// tiles themselves come from a subclass.
#ifndef KESTRUM_THUMBNAILCATEGORYVIEW_H
#define KESTRUM_THUMBNAILCATEGORYVIEW_H

#include <QHash>
#include <QPersistentModelIndex>
#include <QScrollArea>

class PresetGroup;
class QAbstractItemModel;
class QFrame;
class QItemSelection;
class QItemSelectionModel;
class QVBoxLayout;
class ThumbnailGroup;
class ThumbnailWidget;

class ThumbnailCategoryView : public QScrollArea {
    Q_OBJECT
public:
    explicit ThumbnailCategoryView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model);
    QAbstractItemModel* model() const { return m_model; }
    QItemSelectionModel* selectionModel() const { return m_selectionModel; }
    void setShowCategoryGroup(bool show) { m_showCategoryGroup = show; }
    void setShowTitle(bool show) { m_showTitle = show; }

    ThumbnailGroup* groupWidget(const QModelIndex& index) const;
    ThumbnailWidget* tileWidget(const QModelIndex& index) const;
    QFrame* filler() const { return m_filler; }
    // Makes the index current and the only selected one (an invalid index clears both).
    void selectAsCurrent(const QModelIndex& index);

signals:
    void shown();
    void requestCategoryPreset();

public slots:
    void clearWidgets();
    void recreateWidgets();
    void createWidgets(const QModelIndex& parent, int first, int last);
    void removeWidgets(const QModelIndex& parent, int first, int last);

protected:
    virtual void createGroupWidget(QModelIndex index);
    virtual void createThumbnailWidget(QModelIndex index) = 0;
    virtual void updateThumbnailWidget(const QModelIndex& index) = 0;
    virtual bool shouldHideGroup(PresetGroup* group) const;
    virtual void setupSelectionModelConnections();

    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

    QHash<QPersistentModelIndex, ThumbnailGroup*> m_groupMap;
    QHash<QPersistentModelIndex, ThumbnailWidget*> m_tileMap;
    QAbstractItemModel* m_model = nullptr;
    QItemSelectionModel* m_selectionModel = nullptr;

private:
    void onSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void moveTo(const QModelIndex& index);

    QFrame* m_contents;
    QVBoxLayout* m_groupsLayout;
    QFrame* m_filler;
    bool m_showCategoryGroup = true;
    bool m_showTitle = true;
};

#endif
