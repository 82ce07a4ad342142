// Tells the interested panels which preset the current photograph uses and which one the scene
// classifier picked for it. One process-wide object of the GUI thread; it only forwards.
#ifndef KESTRUM_CATEGORYBROADCASTER_H
#define KESTRUM_CATEGORYBROADCASTER_H

#include <QObject>
#include <QSharedPointer>

class Preset;

class CategoryBroadcaster : public QObject {
    Q_OBJECT
public:
    static CategoryBroadcaster* instance();
    explicit CategoryBroadcaster(QObject* parent = nullptr) : QObject(parent) {}

    void setCurrentImagePresets(QSharedPointer<Preset> current, QSharedPointer<Preset> aiPicked) {
        emit currentPresetsChanged(current, aiPicked);
    }

signals:
    void currentPresetsChanged(QSharedPointer<Preset> current, QSharedPointer<Preset> aiPicked);
};

#endif
