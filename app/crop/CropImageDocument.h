// What the crop panel needs of the current image: its crop record, its size, its face for the
// automatic head crop and its display model. The panel reaches an image document only through
// this, so it can also work on a stand-in.
#ifndef KESTRUM_CROPIMAGEDOCUMENT_H
#define KESTRUM_CROPIMAGEDOCUMENT_H

#include <QRectF>
#include <QSize>
#include <functional>

#include "CropSettings.h"

class CropImageDocument {
public:
    virtual ~CropImageDocument() = default;
    virtual CropSettings cropSettings() const = 0;
    // Stores the crop as one undoable step.
    virtual void setCropSettings(const CropSettings& settings) = 0;
    virtual QSize sizeFullRes() const = 0;
    // Whether the image has a face for head cropping, never waiting: while the faces are not
    // known they are being found, and the handler given to whenFacesKnown runs once they are.
    enum class Faces { Unknown, None, Found };
    virtual Faces faces() = 0;
    // Runs handler on the GUI thread each time the faces become known, while the document
    // lives.
    virtual void whenFacesKnown(std::function<void()> handler) = 0;
    // Empty while the faces are not known.
    virtual QRectF getHeadCropRect(const QHeadCropProperties& properties) = 0;
    virtual void updateHeadCropPropertiesForCropRect(QHeadCropProperties* properties,
                                                     QRectF rect) = 0;
    // Has the display model show the settings; nothing while there is none.
    virtual void applyCropToModel(const CropSettings& settings) = 0;
};

#endif
