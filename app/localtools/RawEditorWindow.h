// RawEditorWindow: the separate, application-modal window in which RAW photographs are
// developed. It works on copies of the photographs it is given (same file, same preset, a copy
// of the RAW record marked as an editor record), shows one copy at a time with its own open-file
// list and editor-mode loader, and writes each edit of the RAW settings panel into the shown
// copy's RAW record, which develops the file again. Settings move between copies by copy, paste
// and synchronisation. Closing reports the source-to-copy map when Open was pressed, an empty
// map otherwise; the copies are then unloaded through the window's loader.
#ifndef KESTRUM_RAWEDITORWINDOW_H
#define KESTRUM_RAWEDITORWINDOW_H

#include <QFuture>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QMetaObject>
#include <QSharedPointer>
#include <memory>

#include "LMVPlatformTypes.h"
#include "LmvImage.h"

class ImageLoader;
class OpenFileManager;

class RawEditorWindow : public QMainWindow {
    Q_OBJECT
public:
    struct Form;
    using Changes = QMap<SharedLmvImage, SharedLmvImage>;

    explicit RawEditorWindow(QWidget* parent = nullptr);
    ~RawEditorWindow() override;

    void setImages(QList<SharedLmvImage> images, SharedLmvImage current);
    void setImages(QList<SharedLmvImage> images);

    Form* form() const { return ui.get(); }
    OpenFileManager* fileManager() const { return m_fileManager; }
    ImageLoader* imageLoader() const { return m_imageLoader; }
    SharedLmvImage currentImage() const { return m_currentImage; }
    SharedLmvImage shownImage() const { return m_shownImage; }
    Changes copies() const { return m_copies; }

signals:
    void closed(QMap<SharedLmvImage, SharedLmvImage> changes);

public slots:
    void setCurrentImage();
    void updateControls(QSharedPointer<LMVRAWParams> params);
    void updateCurrentImageRawSettings();
    void on_actionCopySettings_triggered();
    void on_actionPasteSettings_triggered();
    void disconnectCurrentImage();
    void updateRawWidget();
    void updateRawProperties();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void makeShortcuts();
    void connectCurrentImage();
    // Queues the display of the page's first image behind the displays asked for before.
    void displayPage(const QList<SharedLmvImage>& images);
    void finishDisplay(const SharedLmvImage& image);
    void updateSyncControls(int index);
    // A copy that is not loaded took a RAW record (synchronised or pasted): its thumbnail is drawn
    // from a small development of its own off the GUI thread; a loaded copy develops again.
    void drawUnloadedThumbnail(const SharedLmvImage& copy);

    std::unique_ptr<Form> ui;
    OpenFileManager* m_fileManager = nullptr;
    ImageLoader* m_imageLoader = nullptr;
    QFuture<void> m_loadChain;
    SharedLmvImage m_currentImage;
    QList<QMetaObject::Connection> m_imageConnections;
    Changes m_copies;
    SharedLmvImage m_shownImage;
    bool m_accepted = false;
    QSharedPointer<LMVRAWParams> m_copiedRawParams;
    bool m_reported = false;
    // The latest drawing asked for each copy; an earlier one that ends later is dropped.
    QHash<const LmvImage*, quint64> m_thumbnailDrawings;
};

#endif
