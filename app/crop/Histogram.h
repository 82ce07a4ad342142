// Histogram: the crop panel's histogram, the red, green, blue and luminance curves of the current
// photograph (or its crop) as translucent filled polygons. It draws only what it is given.
#ifndef KESTRUM_HISTOGRAM_H
#define KESTRUM_HISTOGRAM_H

#include <QFrame>

#include "LMVPlatformTypes.h"

class QLMVPlatform;

class Histogram : public QFrame {
    Q_OBJECT
public:
    explicit Histogram(QWidget* parent = nullptr);

    void clear();
    // Takes the histogram of the original or corrected image from the platform, within the crop
    // when one is given; keeps the previous picture when the platform has none.
    void fill(QLMVPlatform* platform, bool original, LMVCropSettings* crop);

    const LMV_HISTOGRAM& histogram() const { return m_histogram; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LMV_HISTOGRAM m_histogram{};
};

#endif
