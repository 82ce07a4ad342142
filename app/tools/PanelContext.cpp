#include "PanelContext.h"

PanelContext::PanelContext(const ProductProfile& product, bool developerMode, QObject* parent)
    : QObject(parent), m_product(product), m_developerMode(developerMode) {}

void PanelContext::setImage(const QSharedPointer<LmvImage>& image) {
    m_image = image;
    emit imageChanged(m_image);
}

void PanelContext::setDeveloperControls(bool shown) {
    // Outside developer mode the panels keep the controls they were made with.
    if (!m_developerMode) return;
    m_developerControls = shown;
    emit developerControlsChanged(shown);
}

void PanelContext::setRetouchRoad(bool on) {
    m_retouchRoad = on;
    emit retouchRoadChanged(on);
}
