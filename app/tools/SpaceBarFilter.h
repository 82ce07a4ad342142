// SpaceBarFilter: turns the Space key, pressed outside text fields, combo boxes and buttons,
// into the signals spacePressed and spaceReleased.
#ifndef KESTRUM_SPACEBARFILTER_H
#define KESTRUM_SPACEBARFILTER_H

#include <QObject>

class QWidget;

// Widgets in which Space keeps its own meaning.
bool isWhiteListed(QWidget* widget);

class SpaceBarFilter : public QObject {
    Q_OBJECT
public:
    explicit SpaceBarFilter(QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void spacePressed();
    void spaceReleased();
};

#endif
