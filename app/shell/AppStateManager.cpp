/*
 * Keeps the mode flags in one object made on first use, and stores a new value before emitting, so
 * a slot that reads the getters sees it.
 */
#include "AppStateManager.h"

AppStateManager* AppStateManager::instance() {
    static AppStateManager manager;
    return &manager;
}

void AppStateManager::setCropOn(bool on) {
    m_state.cropOn = on;
    emit cropStateChanged();
}

// Stores all three flags before the single signal, so no slot sees a half-changed set.
void AppStateManager::setFaceState(bool faceSelection, bool controlPoints, bool faceDetection) {
    m_state.faceSelectionOn = faceSelection;
    m_state.controlPointsOn = controlPoints;
    m_state.faceDetectionOn = faceDetection;
    emit faceStateChanged();
}

void AppStateManager::setFaceDetectionOn(bool on) {
    m_state.faceDetectionOn = on;
    emit faceStateChanged();
}

void AppStateManager::setFaceMeshOn(bool on) {
    m_state.faceMeshOn = on;
    emit faceMeshStateChanged();
}
