// Draws the Tone, Color, Details and Smart editing panels on the screen, switched on, with the
// built-in looks and a detector's verdicts, and saves each with its developer controls hidden
// and shown into the folder given (default ./screenshots).
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include "../../support/screen_shots.h"
#include "ColorWidget.h"
#include "DetailsWidget.h"
#include "Environment.h"
#include "LookDirectoryLoader.h"
#include "LookGroup.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "SmartEditingWidget.h"
#include "ToneWidget.h"
#include "ToolResources.h"

namespace {

using test_support::drawnOnScreen;
using test_support::shoot;

// Loads look groups from the library's folders and draws four editing panels one after another,
// each in a fresh column, from the same layer and the same detector results. Every panel goes
// through readParams and then postApply before it is shown and saved, and again through postApply
// once its developer controls are on. The function here returns raw group pointers that outlive
// the loader, so the caller has to delete them. The color panel gets an extra picture with its
// list of sky looks open.
QList<LookGroup*> looks(const QString& folder, const QString& prefix) {
    LookDirectoryLoader loader(folder);
    loader.load(prefix);
    return loader.groups();
}

}  // namespace

// Takes the output folder as its optional argument and returns 0 only if all pictures succeeded; a
// failed one does not stop the rest.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Environment::initApp(QStringLiteral("Lumora"), QStringLiteral("Lumora Kestrum v5"),
                         QStringLiteral("5.1.0.3237"));
    Environment::setBinDirectory(QStringLiteral(LMV_LIB_DIR));
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);
    app.setStyleSheet(toolStyleSheet(QStringLiteral(":/Style/stylesheet.css")));
    // The settings are written before any of the panels is built.
    for (const char* key : {"ShowToneTool", "ShowColorTool", "ShowDetailsTool"})
        QSettings().setValue(QLatin1String(key), true);

    QLMVParams stack(4);
    LMVParams& p = stack.params[0];
    p.bGroupTone = p.bGroupColor = p.bGroupDetails = true;
    p.lightDiffusionOn = p.bLocalContrast = true;
    p.TCCOn = p.DCFOn = p.bBuiltinInLutSky = p.bBuiltinInLutFoliage = true;
    p.tintOn = p.bBuiltinOutLutVibrancy = true;
    p.sharpenOn = p.noiseRemovalOn = true;
    p.bDynamic = true;
    // No detection runs here: the verdicts are filled in by hand, and what is not set keeps its
    // initial value.
    LMVDetector detector{};
    detector.bDone = detector.bNoiseDetected = detector.bTintDetected = true;
    detector.bAutoExposureDone = true;
    detector.iAutoexposure = 87;
    // The macro and "/lut" are joined as adjacent literals, so LMV_LIB_DIR must be defined as a
    // quoted string.
    const QString lut = QStringLiteral(LMV_LIB_DIR "/lut");
    const QList<LookGroup*> sky = looks(lut + QStringLiteral("/sky"), QString());
    const QList<LookGroup*> green =
        looks(lut + QStringLiteral("/foliage/green"), QStringLiteral("foliage/"));
    const QList<LookGroup*> brown =
        looks(lut + QStringLiteral("/foliage/brown"), QStringLiteral("foliage/"));

    bool ok = true;
    // The name both selects the panel and names its pictures: "tone" gives panel_tone.png and,
    // with developer controls, panel_tone_developer.png. A name without a branch of its own ends
    // up as the smart editing panel.
    for (const char* name : {"tone", "color", "details", "smartediting"}) {
        // Destroyed at the end of each pass together with its panel, so every picture shows one
        // panel only.
        QWidget column;
        column.setStyleSheet(QStringLiteral("background: #2B2930; color: #DCDCDC;"));
        auto* layout = new QVBoxLayout(&column);
        // Two views of the same object: one as a widget, for the layout and the slot lookup, one
        // for reading the layer and taking the verdicts. Each branch has to set both, since both
        // are used unchecked below.
        GenericToolWidget* panel = nullptr;
        LMVParamsFill* fill = nullptr;
        const QString which = QLatin1String(name);
        if (which == QLatin1String("tone")) {
            auto* tone = new ToneWidget(&column);
            panel = tone;
            fill = tone;
        } else if (which == QLatin1String("color")) {
            auto* color = new ColorWidget(&column);
            color->setBuiltinLooksSky(sky);
            color->setBuiltinLooksFoliage(green, brown);
            panel = color;
            fill = color;
        } else if (which == QLatin1String("details")) {
            auto* details = new DetailsWidget(&column);
            panel = details;
            fill = details;
        } else {
            auto* smart = new SmartEditingWidget(&column);
            smart->showSDFrame(true);
            panel = smart;
            fill = smart;
        }
        layout->addWidget(panel);
        layout->addStretch(1);
        fill->readParams(&stack);
        fill->postApply(&stack, &detector);
        column.resize(340, 760);
        column.show();
        ok &= shoot(&column, out + QStringLiteral("/panel_%1.png").arg(which));
        if (which == QLatin1String("color")) {
            // Inside this block the name means the combo box and hides the list of looks declared
            // above.
            auto* sky = panel->findChild<QComboBox*>(QStringLiteral("comboBoxSky"));
            sky->setCurrentIndex(0);
            sky->showPopup();
            ok &= drawnOnScreen();
            // The open list is a top-level window of its own, so the picture takes the smallest
            // rectangle around both windows, even where the list reaches past the column's edge.
            const QRect r = column.frameGeometry().united(sky->view()->window()->frameGeometry());
            ok &= test_support::shootRect(r, out + QStringLiteral("/panel_color_sky_looks.png"));
            sky->hidePopup();
        }
        // GenericToolWidget pointers are all the loop has, so the slot is looked up by its
        // signature at run time. The lookup gives -1 for a panel without it, which then gets no
        // developer picture.
        if (panel->metaObject()->indexOfSlot("enableDevParams(bool)") >= 0) {
            QMetaObject::invokeMethod(panel, "enableDevParams", Q_ARG(bool, true));
            fill->postApply(&stack, &detector);
            ok &= shoot(&column, out + QStringLiteral("/panel_%1_developer.png").arg(which));
        }
    }
    // The loop copies the lists but not the looks, so this deletes the real groups. It has to wait
    // until the color panel, which was given them, is gone.
    for (QList<LookGroup*> groups : {sky, green, brown}) qDeleteAll(groups);
    return ok ? 0 : 1;
}
