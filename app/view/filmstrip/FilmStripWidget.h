// FilmStripWidget: the collapsible strip of thumbnails of every open photograph, in the order
// of the open-file list. A click makes a photograph current; hovering shows its buttons and,
// after a second, a larger preview above it. The visible range reaches the open-file manager
// one second after scrolling stops, so that preloading follows the strip. A photograph whose file
// cannot be read shows a broken picture with the reason in its tool tip, whether its document
// failed to load or its thumbnail could not be read.
#ifndef KESTRUM_FILMSTRIPWIDGET_H
#define KESTRUM_FILMSTRIPWIDGET_H

#include <QList>
#include <QPair>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSharedPointer>
#include <QWidget>
#include <functional>

#include "LmvImage.h"
#include "OpenFileManager.h"

class FilmStripThumbsCache;
class QLabel;
class QListView;
class QStandardItemModel;
class QTimer;
// The designer form's class; its Ui:: alias would shadow this widget inside other forms.
class Ui_FilmStripWidget;

class FilmStripWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPixmapCacheLimitKB = 100240;

    explicit FilmStripWidget(QWidget* parent = nullptr);
    ~FilmStripWidget() override;

    void setFileManager(OpenFileManager* manager);
    // Asked before a tile's close button closes its photograph; false keeps it open.
    void setCloseGuard(std::function<bool(const SharedLmvImage&)> guard) {
        m_closeGuard = std::move(guard);
    }
    bool toggled() const;
    void toggle(bool on);
    void setupKeyboardShortcut();
    // (first, last) rows at the view's left and right ends; -1 where no item lies.
    static QPair<int, int> getVisibleIndices(QListView* view);

    QListView* listView() const;
    QLabel* previewLabel() const { return m_preview; }
    QSharedPointer<FilmStripThumbsCache> thumbsCache() const { return m_cache; }

public slots:
    void centerScrollList(int index);
    bool isIndexVisible(int index);
    void onThumbUpdated(QString filePath, bool aspectChanged);
    void onFilmStripUpdated(QModelIndex index);
    void closeFile(int index);
    void downloadFile(int index);
    void changeImage(int index);
    void openByImage(int index);
    void onFilmStripToggleChecked(bool checked);
    void onVisiblePartChanged();

signals:
    // The thumbnail of an open photograph that is not decoded could not be read.
    void fileUnreadable(SharedLmvImage image, QString reason);
    void requestOpenDialog();
    void downloadFilebyIndex(int index);
    void openByImagePath(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPreview(const QModelIndex& index);
    void hidePreview();
    void forgetHovered();
    void rebuildModel(const QList<SharedLmvImage>& images);
    // The item's failure: the document's reason, else the thumbnail's.
    void showFailure(int row, const SharedLmvImage& image);
    void onThumbUnreadable(const QString& filePath, const QString& reason);
    void setCurrentRow(int index);
    void reportVisibleRange();
    void touchPixmapCache();

    Ui_FilmStripWidget* ui;
    QSharedPointer<FilmStripThumbsCache> m_cache;
    QTimer* m_visibleRangeTimer;
    QTimer* m_cacheTouchTimer;
    QLabel* m_preview = nullptr;
    QTimer* m_previewTimer;
    QPersistentModelIndex m_hovered;
    QPointer<OpenFileManager> m_fileManager;
    std::function<bool(const SharedLmvImage&)> m_closeGuard;
    QStandardItemModel* m_model = nullptr;
};

#endif
