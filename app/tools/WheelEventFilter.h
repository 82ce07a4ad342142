// WheelEventFilter: keeps the wheel from controls without keyboard focus, so the panel column
// around them scrolls instead.
#ifndef KESTRUM_WHEELEVENTFILTER_H
#define KESTRUM_WHEELEVENTFILTER_H

#include <QObject>

class WheelEventFilter : public QObject {
    Q_OBJECT
public:
    explicit WheelEventFilter(QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Installs one filter, owned by `owner`, on every descendant object of `root`.
    static WheelEventFilter* installOnDescendants(QObject* root, QObject* owner);
};

#endif
