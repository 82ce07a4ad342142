// The process-wide display modes that several panels and views share.
#ifndef KESTRUM_APPSTATEMANAGER_H
#define KESTRUM_APPSTATEMANAGER_H

#include <QObject>

class AppStateManager : public QObject {
    Q_OBJECT
public:
    struct ApplicationState {
        bool cropOn = false;
        bool faceSelectionOn = false;
        bool controlPointsOn = false;
        bool faceDetectionOn = false;
        bool faceMeshOn = false;
    };

    static AppStateManager* instance();

    bool cropOn() const { return m_state.cropOn; }
    bool faceSelectionOn() const { return m_state.faceSelectionOn; }
    bool controlPointsOn() const { return m_state.controlPointsOn; }
    bool faceDetectionOn() const { return m_state.faceDetectionOn; }
    bool faceMeshOn() const { return m_state.faceMeshOn; }

    // Every setter emits its signal, also when the value stays the same.
    void setCropOn(bool on);
    void setFaceState(bool faceSelection, bool controlPoints, bool faceDetection);
    void setFaceDetectionOn(bool on);
    void setFaceMeshOn(bool on);

signals:
    void faceStateChanged();
    void cropStateChanged();
    void faceMeshStateChanged();

private:
    AppStateManager() = default;
    ApplicationState m_state;
};

#endif
