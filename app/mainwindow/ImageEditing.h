// ImageEditing: the current image and its edits. It holds the image the window edits, waits for
// a current image that is not shown yet, and keeps the image's connections while it is current,
// passing on by signals when the image's state or pictures change and how its corrections
// progress. Edits become undoable changes of the image: a panel's parameters, the overall
// strength, the look strength, a whole parameter stack (the matching preset where there is one),
// and the copied settings pasted.
#ifndef KESTRUM_IMAGEEDITING_H
#define KESTRUM_IMAGEEDITING_H

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <memory>

#include "LmvImage.h"

class ParameterPanel;
class PresetManager;
class QLMVParams;

class ImageEditing : public QObject {
    Q_OBJECT
public:
    // The registry's presets are the window's; they match a pasted or set stack.
    ImageEditing(PresetManager* presets, QObject* parent);
    ~ImageEditing() override;

    SharedLmvImage image() const { return m_image; }
    // The image becomes current; one that waits to be shown waits no more.
    void setImage(const SharedLmvImage& image);
    // The current image is no longer current: its connections go.
    void reset();
    // Until the current image's visibility changes, then shownChanged.
    void waitUntilShown();
    void stopWaiting();

    // The current image's connections, each made when the window asks for it: its state, its
    // pictures and, for a decoded image, its corrections' progress.
    bool isFollowing() const { return !m_connections.isEmpty(); }
    void followState();
    void followPictures();
    void followProgress();
    // A connection of the window's that goes with the current image's.
    void keep(const QMetaObject::Connection& connection) { m_connections.append(connection); }
    void unfollow();

    // Edits of the current image, each one undoable step (a moving control merges its steps).
    void storePanel(ParameterPanel* panel, bool moving);
    void setUber(int value, bool moving);
    // Layer 0's look strength.
    void setLooksStrength(int value, bool moving);
    // The stack as the matching preset, or as parameters where none matches.
    void setParams(QLMVParams* params);
    // The current image's stack is copied; true on the first copy (pasting becomes possible).
    bool copySettings();
    void pasteSettings();

signals:
    void shownChanged();
    void stateChanged(SharedLmvImageState state, LmvImage::StateProperties props);
    void picturesChanged(LmvImage::ImageTypes changes);
    void progress(int current, int total);

private:
    // How a change of `source` is recorded: a finished change is a step of its own, the first
    // move of a gesture starts a step, and the moves after it merge into that step.
    PushOption gesturePush(const void* source, bool moving);

    PresetManager* m_presets;
    // The control whose last change was a move: its next move continues the same gesture.
    const void* m_movingSource = nullptr;
    const char m_uberSource = 0;
    const char m_looksSource = 0;
    SharedLmvImage m_image;
    QList<QMetaObject::Connection> m_connections;
    QMetaObject::Connection m_visibilityConnection;
    std::unique_ptr<QLMVParams> m_copiedParams;
};

#endif
