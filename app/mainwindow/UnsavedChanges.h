// UnsavedChanges: the question asked before photographs close (one photograph, Close All, the
// window, Quit, a new job) when some of them have changes since they were opened or last saved.
// It names how many and offers Save, Discard and Cancel; Save runs the window's saving road and
// waits for it, and only what was saved closes.
#ifndef KESTRUM_UNSAVEDCHANGES_H
#define KESTRUM_UNSAVEDCHANGES_H

#include <QList>
#include <QObject>
#include <QString>

#include "LmvImage.h"

class ImageSaving;
class QWidget;

class UnsavedChanges : public QObject {
    Q_OBJECT
public:
    // The window is the question's parent; the saving is the window's.
    UnsavedChanges(QWidget* window, ImageSaving* saving);

    // The photographs of `images` with unsaved changes; a file that cannot be read has none.
    static QList<SharedLmvImage> changed(const QList<SharedLmvImage>& images);

    // The photographs of `images` that may close now: all of them when none has unsaved changes
    // or the user discards the changes; the unchanged ones and those written when the user
    // saves; none when the user cancels. `detail` replaces the question's explanation.
    QList<SharedLmvImage> closable(const QList<SharedLmvImage>& images,
                                   const QString& detail = QString());

private:
    QWidget* m_window;
    ImageSaving* m_saving;
};

#endif
