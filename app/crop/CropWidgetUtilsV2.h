// Conversions of the crop panel's aspect choices: frame ratio, head-crop ratio, the custom
// ratio a choice without a list entry gives, and the names the list shows.
#ifndef KESTRUM_CROPWIDGETUTILSV2_H
#define KESTRUM_CROPWIDGETUTILSV2_H

#include <QPair>
#include <QSizeF>
#include <QString>

#include "AspectRatio.h"

namespace CropWidgetUtilsV2 {

// The choice whose frame ratio equals ratio (fuzzy): the size's own ratio first, never Custom;
// Free Resize when none is equal.
AspectRatio realToAspectRatio(double ratio, QSizeF size);
// Width over height for the frame; -1 for Free Resize, Custom and unknown values.
double aspectRatioToReal(AspectRatio choice, QSizeF size);
// Width and height ratio of the head crop; Original takes the image's size.
QPair<int, int> aspectRatioToHeadRatio(AspectRatio choice, int width, int height);
// The custom ratio a choice takes when the aspect list has no entry for it.
QPair<int, int> customRatioFor(AspectRatio choice);
// Translated in the crop panel's context.
QString aspectRatioDisplayName(AspectRatio choice);

}  // namespace CropWidgetUtilsV2

#endif
