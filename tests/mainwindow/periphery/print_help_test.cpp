// Printing to PDF pages, read back through pdftoppm: the cropped, turned picture fitted and
// centred in the printable area; the whole road on a loaded preview that waits for its
// full-size data; and the Help commands' addresses as the desktop's opener receives them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUrl>

#include "Environment.h"
#include "ImageLoader.h"
#include "LmvImage.h"
#include "PrintHelpActions.h"
#include "periphery_support.h"

namespace {

// Left half blue, right half red.
QImage twoColours(int w, int h) {
    QImage image(w, h, QImage::Format_RGB888);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h, QColor(20, 40, 220));
    p.fillRect(w / 2, 0, w - w / 2, h, QColor(220, 30, 20));
    return image;
}

struct Page {
    QImage png;
    QRectF printable;  // the printable area in pixels of the PNG
};

// Renders the PDF's first page to a PNG at 36 dpi.
Page renderPdf(const QString& pdf, const QPrinter& printer) {
    Page page;
    const QString base = QFileInfo(pdf).absolutePath() + "/page";
    QProcess process;
    process.start("pdftoppm", {"-r", "36", "-png", "-singlefile", pdf, base});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "pdftoppm failed: " << process.readAllStandardError().toStdString();
        return page;
    }
    page.png = QImage(base + ".png");
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const QRectF area = printer.pageRect(QPrinter::DevicePixel);
    const double s = page.png.width() / paper.width();
    page.printable = QRectF((area.left() - paper.left()) * s, (area.top() - paper.top()) * s,
                            area.width() * s, area.height() * s);
    return page;
}

// The bounding box of everything that is not paper white.
QRect inkBox(const QImage& png) {
    QRect box;
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x) {
            const QColor c = png.pixelColor(x, y);
            if (c.red() < 230 || c.green() < 230 || c.blue() < 230) box |= QRect(x, y, 1, 1);
        }
    return box;
}

bool bluish(const QColor& c) {
    return c.blue() > c.red() + 60;
}
bool reddish(const QColor& c) {
    return c.red() > c.blue() + 60;
}

void usePdf(QPrinter& printer, const QString& pdf) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
}

// The picture fills the printable area along one side, keeps the crop's aspect ratio and is
// centred in it.
void expectFittedAndCentred(const Page& page, double cropAspect) {
    const QRect ink = inkBox(page.png);
    ASSERT_FALSE(ink.isEmpty());
    const QSizeF fitted = QSizeF(cropAspect, 1).scaled(page.printable.size(), Qt::KeepAspectRatio);
    EXPECT_NEAR(ink.width(), fitted.width(), 3);
    EXPECT_NEAR(ink.height(), fitted.height(), 3);
    EXPECT_NEAR(QRectF(ink).center().x(), page.printable.center().x(), 2);
    EXPECT_NEAR(QRectF(ink).center().y(), page.printable.center().y(), 2);
}

TEST(PrintDrawing, CropTurnFitAndCentre) {
    const QImage picture = twoColours(1200, 800);
    struct Case {
        const char* what;
        double rotation;
        bool flipX;
        QRectF crop;
        double aspect;  // of the printed picture
        // Where blue is, as fractions of the printed picture: a point inside it.
        QPointF bluePoint, redPoint;
    } cases[] = {
        // A portrait cut across the colour border: the left third blue.
        {"portrait crop", 0, false, {0.4, 0, 0.3, 1}, 0.3 * 1200 / 800.0, {0.15, 0.5}, {0.7, 0.5}},
        // Turned a quarter clockwise: the left half comes on top.
        {"turned", 90, false, {0, 0, 1, 1}, 800 / 1200.0, {0.5, 0.25}, {0.5, 0.75}},
        // Mirrored: blue on the right.
        {"flipped", 0, true, {0, 0.25, 1, 0.5}, 1200 / 400.0, {0.75, 0.5}, {0.25, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        usePdf(printer, dir.filePath("out.pdf"));
        CropSettings crop;
        crop.rotation = c.rotation;
        crop.flipX = c.flipX;
        crop.cropRect = c.crop;
        QPainter painter(&printer);
        PrintHelpActions::drawImageForPrinting(
            painter, picture, PrintHelpActions::printGeometry(crop, picture.size()));
        painter.end();
        const Page page = renderPdf(dir.filePath("out.pdf"), printer);
        expectFittedAndCentred(page, c.aspect);
        const QRect ink = inkBox(page.png);
        auto at = [&](QPointF f) {
            return page.png.pixelColor(ink.left() + int(f.x() * ink.width()),
                                       ink.top() + int(f.y() * ink.height()));
        };
        EXPECT_TRUE(bluish(at(c.bluePoint)));
        EXPECT_TRUE(reddish(at(c.redPoint)));
    }
}

TEST(PrintDrawing, AnEmptyImageDrawsNothing) {
    QImage empty;
    QImage canvas(100, 100, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    PrintHelpActions::drawImageForPrinting(painter, empty,
                                           PrintHelpActions::printGeometry({}, {0, 0}));
    painter.end();
    EXPECT_TRUE(inkBox(canvas).isEmpty());
}

class PrintCommand : public ::testing::Test {
protected:
    void SetUp() override {
        Environment::setBinDirectory(LMV_LIB_DIR);
        picturePath = dir.filePath("landscape.png");
        ASSERT_TRUE(twoColours(900, 600).save(picturePath));
        PrintHelpActions::Host host;
        host.window = &window;
        host.currentImage = [this] { return image; };
        actions = std::make_unique<PrintHelpActions>(host);
    }
    void TearDown() override {
        image.reset();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Prints into `pdf` from the print dialogs that open; counts them.
    void acceptPrintDialogs(const QString& pdf, int* dialogs) {
        whenModal<QPrintDialog>([=](QPrintDialog* dialog) {
            ++*dialogs;
            usePdf(*dialog->printer(), pdf);
            printedLayout = dialog->printer()->pageLayout();
            dialog->done(QDialog::Accepted);
            acceptPrintDialogs(pdf, dialogs);
        });
    }

    bool waitFor(const std::function<bool()>& condition, int ms = 60000) {
        QElapsedTimer timer;
        timer.start();
        while (!condition() && timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return condition();
    }

    QTemporaryDir dir;
    QString picturePath;
    QWidget window;
    SharedLmvImage image;
    std::unique_ptr<PrintHelpActions> actions;
    PresetManager presets;
    QPageLayout printedLayout;
};

TEST_F(PrintCommand, APreviewPrintsOnceItsFullSizeDataHasArrived) {
    ImageLoader loader(true);
    image = SharedLmvImage::create(picturePath);
    image->setPresetManager(&presets);
    const QFuture<void> shown = loader.loadForDisplay(image);
    ASSERT_TRUE(waitFor([&] { return shown.isFinished(); }));
    ASSERT_EQ(image->loadStatus(), LmvImage::Synced);
    ASSERT_FALSE(image->availableImages().testFlag(LmvImage::FullResOriginal));
    CropSettings crop;
    crop.cropRect = QRectF(0.3, 0, 0.4, 1);  // portrait: 360 x 600
    image->setCropSettings(crop);

    const QString pdf = dir.filePath("print.pdf");
    int dialogs = 0;
    acceptPrintDialogs(pdf, &dialogs);
    actions->print();
    EXPECT_TRUE(actions->isWaitingForImage());
    EXPECT_EQ(dialogs, 0);
    actions->print();  // a second request while one waits is ignored
    ASSERT_TRUE(waitFor([&] { return dialogs > 0 && !actions->isWaitingForImage(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs, 1);
    ASSERT_TRUE(QFile::exists(pdf));

    QPrinter layout(QPrinter::HighResolution);
    layout.setOutputFormat(QPrinter::PdfFormat);
    layout.setPageLayout(printedLayout);
    const Page page = renderPdf(pdf, layout);
    expectFittedAndCentred(page, 0.4 * 900 / 600.0);

    // With the full-size data there, the dialog opens at once.
    const QString again = dir.filePath("again.pdf");
    int more = 0;
    stopModalPollers();
    acceptPrintDialogs(again, &more);
    actions->print();
    EXPECT_EQ(more, 1);
    EXPECT_FALSE(actions->isWaitingForImage());
}

TEST_F(PrintCommand, NothingWithoutALoadedImageOrWhenCancelled) {
    bool asked = false;
    whenModal<QPrintDialog>([](QPrintDialog* d) { d->reject(); }, &asked);
    actions->print();
    image = SharedLmvImage::create(picturePath);  // not loaded
    actions->print();
    QCoreApplication::processEvents();
    EXPECT_FALSE(asked);
    EXPECT_FALSE(actions->isWaitingForImage());

    image->setLoadStatus(LmvImage::Decoded);
    image->setAvailableImages(LmvImage::FullResOriginal);
    actions->print();
    EXPECT_TRUE(asked);
}

// The visible message boxes' informative texts.
QStringList shownBoxTexts() {
    QStringList texts;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible()) texts << box->informativeText();
    }
    return texts;
}

void closeBoxes() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget)) box->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The Help commands hand their addresses to the desktop's opener (a stand-in xdg-open on PATH
// that records them and exits with the given status); a page no browser opened is reported
// with its address, and a page that opened is not.
TEST(HelpCommands, PagesGoToTheOpenerAndOneNotOpenedIsReportedWithItsAddress) {
    struct Case {
        int status;
        bool reported;
    };
    for (const Case c : {Case{0, false}, Case{3, true}, Case{4, true}}) {
        SCOPED_TRACE(c.status);
        const StubPageOpener opener(c.status);
        int abouts = 0;
        PrintHelpActions::Host host;
        host.showAbout = [&] { ++abouts; };
        PrintHelpActions actions(host);
        actions.openUserManual();
        actions.openSupport();
        actions.about();
        const int expectedBoxes = c.reported ? 2 : 0;
        auto running = [&] {
            for (QProcess* process : actions.findChildren<QProcess*>())
                if (process->state() != QProcess::NotRunning) return true;
            return false;
        };
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 30000 &&
               (running() || opener.opened().size() < 2 || shownBoxTexts().size() < expectedBoxes))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

        const QUrl manualUrl = Environment::userManualUrl();
        const QString manual = manualUrl.toString(QUrl::FullyEncoded);
        const QString support = Environment::supportUrl().toString(QUrl::FullyEncoded);
        EXPECT_FALSE(manual.isEmpty());
        QStringList expected{manual, support};
        expected.sort();
        EXPECT_EQ(opener.opened(), expected);
        const QStringList texts = shownBoxTexts();
        ASSERT_EQ(texts.size(), expectedBoxes);
        if (c.reported) {
            // A page of the program's own is named by its path.
            const QString shown = manualUrl.isLocalFile() ? manualUrl.toLocalFile() : manual;
            EXPECT_EQ(texts.filter(shown).size(), 1) << texts.join(QLatin1Char('|')).toStdString();
        }
        EXPECT_EQ(abouts, 1);
        closeBoxes();
    }
}

// Where the host opens pages itself, its answer decides.
TEST(HelpCommands, TheHostsOpenerDecidesWhetherThePageOpened) {
    for (const bool opens : {true, false}) {
        QList<QUrl> asked;
        PrintHelpActions::Host host;
        host.openPage = [&](const QUrl& url, std::function<void(bool)> done) {
            asked << url;
            done(opens);
        };
        PrintHelpActions actions(host);
        actions.openSupport();
        QCoreApplication::processEvents();
        EXPECT_EQ(asked, QList<QUrl>({Environment::supportUrl()}));
        EXPECT_EQ(shownBoxTexts().size(), opens ? 0 : 1);
        closeBoxes();
    }
}

}  // namespace
