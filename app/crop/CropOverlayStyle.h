// The setting in which the crop panel keeps the crop frame's guide style (0 to 3, the values of
// CropOverlay::FrameStyle).
#ifndef KESTRUM_CROPOVERLAYSTYLE_H
#define KESTRUM_CROPOVERLAYSTYLE_H

#include <QSettings>
#include <QString>

inline QString cropOverlayStyleKey() {
    return QStringLiteral("CropOverlayStyle");
}

// The stored style, the thirds (1) when none or an unknown one is stored.
inline int storedCropOverlayStyle() {
    const int style = QSettings().value(cropOverlayStyleKey(), 1).toInt();
    return style >= 0 && style <= 3 ? style : 1;
}

inline void storeCropOverlayStyle(int style) {
    QSettings().setValue(cropOverlayStyleKey(), style);
}

#endif
