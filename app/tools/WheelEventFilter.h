// WheelEventFilter: keeps the wheel from controls without keyboard focus, so the panel column
// around them scrolls instead. Lists and other scrolled views inside a panel still scroll.
#ifndef KESTRUM_WHEELEVENTFILTER_H
#define KESTRUM_WHEELEVENTFILTER_H

#include <QObject>

class WheelEventFilter : public QObject {
    Q_OBJECT
public:
    explicit WheelEventFilter(QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Installs one filter, owned by `owner`, on every descendant object of `root`, and on the
    // descendants added to them later.
    static WheelEventFilter* installOnDescendants(QObject* root, QObject* owner);

private:
    void watch(QObject* object);
};

#endif
