// PanelContext: what the window's parameter panels follow of the window besides their own
// layer: the current photograph, developer mode and whether its controls are shown, the retouch
// road (the Retouching 2.0 switch) and the product line. The window owns it and keeps it up to
// date; the panel registry hands it to each panel it makes, and a panel subscribes to what it
// needs (ParameterPanel::followContext), so that no rule between panels lives in the window.
#ifndef KESTRUM_PANELCONTEXT_H
#define KESTRUM_PANELCONTEXT_H

#include <QObject>
#include <QSharedPointer>

class LmvImage;
struct ProductProfile;

class PanelContext : public QObject {
    Q_OBJECT
public:
    // Developer mode is chosen at start and stays for the context's life.
    PanelContext(const ProductProfile& product, bool developerMode, QObject* parent = nullptr);

    const ProductProfile& product() const { return m_product; }
    bool developerMode() const { return m_developerMode; }

    // The photograph the window edits, loaded or not; none without one.
    QSharedPointer<LmvImage> image() const { return m_image; }
    void setImage(const QSharedPointer<LmvImage>& image);

    // Whether the panels show their developer controls; only ever on in developer mode.
    bool developerControls() const { return m_developerControls; }
    void setDeveloperControls(bool shown);

    // Whether layer 0 is retouched by Retouching 2.0 (on) or by the face kit (off).
    bool retouchRoad() const { return m_retouchRoad; }
    void setRetouchRoad(bool on);

signals:
    // Each setter tells its followers every time, also when the value stays: a follower's
    // controls may have been put back to a fresh start since (FreshControls), or the same
    // photograph may have become readable.
    void imageChanged(const QSharedPointer<LmvImage>& image);
    void developerControlsChanged(bool shown);
    void retouchRoadChanged(bool on);

private:
    const ProductProfile& m_product;
    const bool m_developerMode;
    QSharedPointer<LmvImage> m_image;
    bool m_developerControls = false;
    bool m_retouchRoad = false;
};

#endif
