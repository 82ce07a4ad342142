// RawHandOff: the main window's side of the separate RAW editor. It decides, when files are
// opened, whether their RAW documents go to the editor (setting "AlwaysOpenRawEditor": 0 always,
// 1 never, otherwise ask), opens the editor with the main window disabled, takes the developed
// RAW settings back as undoable changes when the editor closes, and shows the current image's
// RAW identity in the RAW panel, whose edits become undoable changes of the current photograph. The
// editor window itself reaches it through the Host.
#ifndef KESTRUM_RAWHANDOFF_H
#define KESTRUM_RAWHANDOFF_H

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include "LMVPlatformTypes.h"

class LmvImage;
class QWidget;

class RawHandOff : public QObject {
    Q_OBJECT
public:
    using SharedImage = QSharedPointer<LmvImage>;
    // Each key is one of the window's images, its value the editor's developed copy; empty
    // when the editor was left without accepting.
    using Changes = QMap<SharedImage, SharedImage>;

    struct Host {
        QPointer<QWidget> window;  // disabled while the editor is open
        // Opening files never offers the editor (the RAW panel's own request still works).
        bool separateRawEditor = true;
        std::function<SharedImage()> currentImage;
        // The open documents whose file has a RAW extension, in open order.
        std::function<QList<SharedImage>()> rawImages;
        // Whether the platform's RAW engine opens the file; false when no RAW library is
        // loaded or when not given.
        std::function<bool(const QString& path)> isRaw;
        // Makes the editor window (top level, not shown) on copies of `images`, showing
        // `current`, and calls `closed` with its report when it closes.
        std::function<QWidget*(const QList<SharedImage>& images, const SharedImage& current,
                               std::function<void(const Changes&)> closed)>
            createEditor;
        std::function<void(bool isRaw, const QString& camera, const QString& lens)>
            setRawProperties;
        // Writes the window's RAW panel into a record.
        std::function<void(QSharedPointer<LMVRAWParams> record)> fillRawParams;
        std::function<void(const QString& category, const QString& name, int value)> numEvent;
    };

    explicit RawHandOff(Host host, QObject* parent = nullptr);
    // An editor still open goes with the hand-off, without reporting.
    ~RawHandOff() override;

    void handleRawFiles(const QStringList& files);
    void openRawEditorDialog(const QList<SharedImage>& images);
    void openRawEditor(const QList<SharedImage>& images);
    void openRawEditor(const QList<SharedImage>& images, const SharedImage& current);
    void updateRawWidget();
    // The window's RAW panel was edited: the current RAW photograph takes the panel's settings,
    // one undo step when they differ, and develops again.
    void panelChanged();

    // Gives every image its developed RAW record (or its own) back, one undo step each where
    // the record changed.
    static void takeBack(const QList<SharedImage>& images, const Changes& changes);
    // The editor's copies put their thumbnails into the shared pixmap cache under the files'
    // paths: once it is gone, each image's thumbnail is made again from the document.
    static void refreshThumbnails(const QList<SharedImage>& images);

private:
    Host m_host;
    QPointer<QWidget> m_editor;
};

#endif
