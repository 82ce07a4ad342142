// Shows the preprocessing, AI white-balance and background-balancing panels with the program's
// style sheet on an X screen and saves pictures of them with the developer controls off and on,
// for a look by eye (tools/edit_panels_screenshots.sh).
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "../../support/screen_shots.h"
#include "AicolorWidget.h"
#include "Environment.h"
#include "JobPostprocessingWidget.h"
#include "LookDirectoryLoader.h"
#include "LookGroup.h"
#include "ParamFunctions.h"
#include "PreprocessWidget.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "ToolHeaderWidget.h"
#include "ToolResources.h"

using test_support::shoot;

// Builds three editing panels side by side, fills them from one hand-made layer and saves three
// pictures into the folder given as first argument, or into screenshots. The order matters:
// settings and style sheet come before the panels, looks and layer values before readParams, and
// the simulated balancing before the first picture. The exit code is 0 only if all the pictures
// were saved.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Environment::initApp(QStringLiteral("Lumora"), QStringLiteral("Lumora Kestrum v5 harness"),
                         QStringLiteral("5.1.0.3237"));
    Environment::installFontFallbacks();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);
    // The folder and its looks are removed when main returns.
    QTemporaryDir looks;
    for (const char* file : {"Film/Portra.cube", "Film/Velvia.cube", "Camera/Neutral.cube"}) {
        const QString path = QDir(looks.path()).filePath(QLatin1String(file));
        QDir().mkpath(QFileInfo(path).path());
        // Opening for writing is enough to create the file; the temporary object closes it at once
        // and leaves an empty .cube.
        QFile(path).open(QIODevice::WriteOnly);
    }
    for (const char* key :
         {"ShowPreprocessTool", "ShowAicolorTool", "ShowBGBalTool", "ShowBGBalHaloTool"})
        QSettings().setValue(QLatin1String(key), true);
    app.setStyleSheet(toolStyleSheet(QStringLiteral(":/Style/stylesheet.css")));

    QWidget column;
    column.setStyleSheet(QStringLiteral("background: #2B2930; color: #DCDCDC;"));
    auto* layout = new QHBoxLayout(&column);
    // The column owns the panels and is destroyed before the application object, as Qt needs for
    // widgets.
    auto* preprocess = new PreprocessWidget(&column);
    auto* aicolor = new AicolorWidget(&column);
    auto* background = new JobPostprocessingWidget(&column);
    for (QWidget* panel : std::initializer_list<QWidget*>{preprocess, aicolor, background})
        layout->addWidget(panel, 0, Qt::AlignTop);

    LookDirectoryLoader loader(looks.path());
    loader.load(QString());
    // The list holds plain pointers that main deletes itself, after the last picture, because the
    // panel is handed the same groups.
    const QList<LookGroup*> groups = loader.groups();
    preprocess->setInputLooks(groups);
    QLMVParams stack(4);
    // A reference into the stack, so later changes to the layer reach the panels through the
    // stack's address at their next readParams.
    LMVParams& layer = stack.params[0];
    layer.bGroupPreprocess = true;
    layer.bNeutralDensity = true;
    layer.iNeutralDensity = 70;
    layer.binLUT = true;
    layer.iInLUTstrength = 100;
    // If the scan found no looks, the layer keeps the look id it started with and the pictures are
    // still taken.
    if (!groups.isEmpty() && !groups.first()->looks().isEmpty())
        layer.inLUT = guidFromString(groups.first()->looks().first()->guid().toStdString());
    layer.bPreprocessEV = true;
    layer.iPreprocessEV = -40;
    layer.dp2_bEnable = true;
    layer.dp2_iDeltaR = 6;
    layer.dp2_iDeltaG = -2;
    layer.dp2_iDeltaB = -9;
    layer.dp2_fGamma = 1.0f;
    layer.bgm_iTolerance = 8;
    layer.bgm_iBG = 90;
    layer.bgm_iFG = 20;
    preprocess->readParams(&stack);
    aicolor->readParams(&stack);
    // Stands in for the job that would do the balancing: it reports success as soon as the panel
    // asks for the sync to average. It must be connected before the click below, which emits the
    // request.
    QObject::connect(background, &JobPostprocessingWidget::jobPostprocessingAction, background,
                     [background](JobPostprocessingWidget::JobPostrpocessAction action) {
                         if (action == JobPostprocessingWidget::SyncAllToAverage)
                             background->balancingResult(true);
                     });
    background->setBGBalEnabled(1);
    background->readParams(&stack);
    // A click on a disabled button does nothing, so the balancing mode is set and the layer read
    // first.
    background->findChild<QPushButton*>(QStringLiteral("SyncAllBGButton"))->click();

    column.resize(980, 560);
    column.show();
    bool ok = shoot(&column, out + QStringLiteral("/edit_panels_developer_off.png"));
    preprocess->enableDevParams(true);
    aicolor->enableDevParams(true);
    // The &= keeps an earlier failure and still takes this picture; a short-circuiting && would
    // skip it.
    ok &= shoot(&column, out + QStringLiteral("/edit_panels_developer_on.png"));
    // A session configured without background balancing; the AI white balance switched off.
    background->setBGBalEnabled(2);
    layer.dp2_bEnable = false;
    // Changing the layer does not tell the panel, so it has to read the stack again before the
    // picture.
    aicolor->readParams(&stack);
    ok &= shoot(&column, out + QStringLiteral("/edit_panels_balancing_off.png"));
    qDeleteAll(groups);
    return ok ? 0 : 1;
}
