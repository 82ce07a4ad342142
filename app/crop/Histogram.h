// Histogram: the crop panel's histogram, the red, green, blue and luminance curves of the current
// photograph (or its crop) as translucent filled polygons. It draws only what it is given.
#ifndef KESTRUM_HISTOGRAM_H
#define KESTRUM_HISTOGRAM_H

#include <QFrame>
#include <memory>

#include "LMVPlatformTypes.h"

class QLMVPlatform;

class Histogram : public QFrame {
    Q_OBJECT
public:
    explicit Histogram(QWidget* parent = nullptr);

    void clear();
    // Takes the histogram of the original or corrected image from the platform, within the crop
    // when one is given, on a worker thread (the platform may be busy with its picture) and
    // shows it once it arrives; a later fill or clear replaces one still running. Keeps the
    // previous picture when the platform has none. `holder` keeps the platform alive until the
    // histogram is taken; it is let go on this widget's thread.
    void fill(QLMVPlatform* platform, bool original, LMVCropSettings* crop,
              std::shared_ptr<void> holder = nullptr);
    // Blocks until the fills asked for so far have taken their histograms (the results still
    // arrive as events of the widget's thread).
    static void waitForFills();

    const LMV_HISTOGRAM& histogram() const { return m_histogram; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LMV_HISTOGRAM m_histogram{};
    std::shared_ptr<quint64> m_latest;  // the number of the latest fill or clear
};

#endif
