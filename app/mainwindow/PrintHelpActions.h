// PrintHelpActions: the File menu's Print command and the Help menu's commands. Print renders
// the current image corrected at full size, cut to its crop and turned as the view shows it,
// as large as the printable page allows and centred; an image that is only a preview prints
// once its full-size data has arrived. Help opens the manual and the support page with the
// desktop's opener (xdg-open, or Qt's handler where there is none) and, when no browser opens
// the page, says so with its address; it also makes the debugging archive and shows About.
#ifndef KESTRUM_PRINTHELPACTIONS_H
#define KESTRUM_PRINTHELPACTIONS_H

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSharedPointer>
#include <QTransform>
#include <functional>

#include "CropSettings.h"

class LmvImage;
class QPainter;
class QPrinter;
class QUrl;
class QWidget;

class PrintHelpActions : public QObject {
    Q_OBJECT
public:
    struct Host {
        QPointer<QWidget> window;  // parent of the print dialog and of the wait's context
        std::function<QSharedPointer<LmvImage>()> currentImage;
        std::function<void()> showAbout;  // what the About button does
        // Opens a page and tells whether it opened; empty: the desktop's opener.
        std::function<void(const QUrl&, std::function<void(bool opened)>)> openPage;
    };

    // Where the printed picture comes from: the image turned about its centre and moved back
    // to the origin, and the crop in pixels of the turned full-size image.
    struct PrintGeometry {
        QTransform viewTransform;
        QRectF cropRect;
    };

    explicit PrintHelpActions(Host host, QObject* parent = nullptr);

    void print();
    void openUserManual();
    void openSupport();
    void sendDebuggingData();
    void about();

    // Whether a print waits for an image's full-size data.
    bool isWaitingForImage() const { return !m_waitContext.isNull(); }

    static PrintGeometry printGeometry(const CropSettings& crop, QSize fullSize);
    // Draws the image's crop into the painter's device, turned, scaled to fit and centred.
    static void drawImageForPrinting(QPainter& painter, const QImage& image,
                                     const PrintGeometry& geometry);

private:
    void printImage(const QSharedPointer<LmvImage>& image);
    void openPage(const QUrl& url);
    void reportUnopened(const QUrl& url);

    Host m_host;
    QPointer<QObject> m_waitContext;
};

#endif
