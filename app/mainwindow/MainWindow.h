// MainWindow: the program's window and workspace controller. It owns the open-file manager, the
// image loader, the preset registry with its folder synchronizer, the undo group and the
// analytics session, builds the form, opens photographs (also from drops and desktop file-open
// events), shows them page by page with preloading, turns edits into undoable changes of the
// current image, saves them (the save dialog or the stored options, job saves) and keeps recent
// files and the last session. Its state is in MainWindow_p.h.
#ifndef KESTRUM_MAINWINDOW_H
#define KESTRUM_MAINWINDOW_H

#include <QAtomicInt>
#include <QFuture>
#include <QList>
#include <QMainWindow>
#include <QMetaObject>
#include <QPointer>
#include <QProgressDialog>
#include <QSet>
#include <QSharedPointer>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "CropSettings.h"
#include "GlobalOperationsManager.h"
#include "JobConfiguration.h"
#include "JobDialog.h"
#include "LmvImage.h"
#include "PageGridView.h"

class CropPresetFileSystemSynchronizer;
class CropPresetManager;
class FloatingWidget;
class ImageLoader;
class JobOpening;
class JobSaveFilesTask;
class LookFile;
class LookGroup;
class OpenFileManager;
class ParameterPanel;
class QScreen;
class Preset;
class PresetManager;
class PresetActions;
class PresetFileSystemSynchronizer;
class PrintHelpActions;
class RawHandOff;
class SingleImageArea;
class QGraphicsItem;
class QLMVParams;
class QLMVPlatform;
class QMenu;
class QUndoGroup;
class TLApp;
class TLConfig;
class ToolPresetWidget;
class WaitingSpinnerWidget;
struct MainWindowOptions;

namespace Ui {
class MainWindow;
}
struct MainWindowPrivate;

Q_DECLARE_METATYPE(QList<SharedLmvImage>)

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(QLMVPlatform* platform, QLMVParams* params, MainWindowOptions* options,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    bool isValid() const;

    // Every road that opens photographs ends here; a lone folder stands for its files.
    void addFiles(QStringList files, bool append);
    void cancelPreloading();
    void configureLmvControls();
    void updateLastSessionImages();
    void processRaiseMainWindow();
    QString filePath(int index) const;

    // The images to preload after the page whose images are given.
    QList<SharedLmvImage> getImagesToPreload(QList<SharedLmvImage> images) const;
    // Screen colour: the circular mean hue and the mean saturation and lightness of the
    // width x height pixels around the centre; red without a screen.
    QColor grabScreenColor(const QPoint& center, int width, int height);
    QColor pickScreenColor();
    // The mean of pixels' hues, saturations and lightnesses as grabScreenColor takes it.
    static QColor meanColor(const QImage& pixels);
    void performQuickCorrect(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QAction* a1,
                             QAction* a2, QAction* a3, QAction* a4, QAction* a5, QAction* a6,
                             QAction* a7);
    void changeExposure(SharedLmvImage image, int value, bool absolute);
    // A quick-correct button's click, as the page grid and the quick-corrections panel report
    // it: one of the action's seven quick-correct actions.
    void quickCorrect(QuickCorrectAction action, Qt::MouseButton button,
                      Qt::KeyboardModifiers modifiers);
    void setCurrentParams(QLMVParams* p);

    // Whether an interactive save runs (ImageSaving).
    bool isSaving() const;

    Ui::MainWindow* form() const;
    // The registry's panels the window holds, in the order it reads a stack into them.
    const QList<ParameterPanel*>& parameterPanels() const;
    OpenFileManager* openFileManager() const;
    ImageLoader* imageLoader() const;
    PresetManager* presetManager() const;
    QUndoGroup* undoGroup() const;
    SharedLmvImage currentImage() const;
    QMenu* recentFilesMenu() const;
    GlobalOperationsManager* globalOperationsManager() const;

signals:
    void applyActivated();
    void cancelActivated();
    void requestSaveFiles(QList<SharedLmvImage> images, bool forceDialog);
    void requestSaveFiles(QList<SharedLmvImage> images);
    void pageSizeChanged(int newPageSize);
    void pageLoaded(QList<SharedLmvImage> imagesOnPage);

public slots:
    // Parameters changed in a panel: stored into the current image as one undoable change.
    void on_settingsChanged(bool moving);
    void on_settingsChanged();
    void on_activeImageArea_zoomChanged(float zoom);
    void on_leftToolBarToggled(bool visible);
    void on_rightToolBarToggled(bool visible);
    // Desktop file-open events: the paths of one batch open together 100 ms after the first.
    void openFile(QString& fileName);
    void saveFiles(QList<SharedLmvImage> images, bool forceDialog = false);
    // The RAW editor hand-off.
    void openRawEditor(QList<SharedLmvImage> images);
    void openRawEditor(QList<SharedLmvImage> images, SharedLmvImage current);
    // Batch job mode.
    void handleJobOpening(QStringList paths);
    void configureJob(QString folder);
    void configureJob(QStringList paths);
    void configureJob(JobConfiguration job);
    bool openJobDialog(QString folder, JobDialog::OpenType type);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The image areas of the active cell, which the eyedropper arms.
    QList<SingleImageArea*> eyedropperAreas() const;
    // Shows the tab that holds the tool panel and scrolls the panel into view.
    void showToolPanel(QWidget* tool);

    // Opening (FileOpening opens).
    void handleRawFiles(QStringList files);
    void updateRawWidget();
    void openJobFolderDialog();
    void saveRecentFile(const QString& path);
    void updateRecentFiles();
    void openFileByName(const QString& path);
    void clearRecentFiles();
    void closeImage(const QString& path);
    // Closes every photograph as Close All does, asking about unsaved changes first; false when
    // some stay open.
    bool closeAllImages();
    // Closes these photographs and unloads them, keeping the open files as the last session.
    void closeImages(const QList<SharedLmvImage>& images);
    // Once the unloads settle: with nothing open the shared face models go, and freed memory
    // goes back to the system.
    void releaseMemoryAfter(const QList<QFuture<void>>& unloads);
    void openFile();
    void openLastSessionFiles();

    // Pages.
    void startThumbnailsProcessing();

    // Reads the five look folders and hands their groups to the panels.
    void loadLooks();
    // The looks panel's rows: its changes (H9) and usage events.
    void connectLooksPanel();
    // A panel's parameters into the current image, as one undoable change.
    void storePanelSettings(QObject* panel, bool moving);
    void connectLocalTools();

    // Current image.
    void setCurrentImage();
    // With nothing open the panels, the strength, the scene and preset marks and the zoom label
    // show what a fresh start shows, as remembered before the first photograph opens.
    void rememberEmptyState();
    void showEmptyState();
    void connectCurrentImage();
    void disconnectCurrentImage();
    void broadcastCurrentPresets();
    void updateControls();
    void fillHistogram();
    void onImageStateChanged(SharedLmvImageState state, LmvImage::StateProperties props);
    void onImageChanged(LmvImage::ImageTypes changes);
    void applyUberToControls(int value);
    // Every tool-preset picker of the panels selects no preset.
    void deactivateCurrentToolPresets();

    // The status line: the count of job saves still to write, or the progress of a sync.
    void updateProgressIndicatorSaving(bool uploading);
    void initLongProgressIndication();

    // Interface state.
    void restoreUiState();
    void restoreToolBarToggleStates();
    void positionFloatingStrengthWidget();
    // The floating strength panel shows while images are open and the right bar is hidden.
    void updateFloatingStrengthVisibility();
    // Shrinks and moves the window into the available area of its screen.
    void fitIntoScreen();
    bool fitsScreen() const;
    QScreen* screenShowingWindow() const;
    // Builds the floating strength panel over the image area.
    void setupFloatingStrengthWidget();
    // The look row follows layer 0's output look of the current image.
    void updateLooksStrengthRow();
    void removeIlvexButtons();
    void updateQuickCorrectButtonVisibility();
    void updateMenuItemsEnabled(bool hasImage);
    void toggleZoomControls(bool enabled);
    void applyCurrentZoomMode();
    void setupHomeScreen();
    void setHomeScreenVisibility(bool visible, bool showImage, bool showSpinner);
    void setUpShortCuts();
    // The edit-mode tools of the right bar: the tool tabs and "Save as new preset" when shown,
    // else "Save Crop Preset" (the crop tool is open); none of them in simple mode.
    void showEditModeTools(bool shown);
    void setCentreClearance(int width);

    // Quick corrections of the current image's main layer.
    void changeDynamicStrength(int value, bool absolute);
    void changeColorBalance(int channel, int value, bool absolute);
    void toggleAllPanels();
    void cycleSideBars();

    ImageArea* firstArea() const;
    ImageArea* activeArea() const;
    int uberShown(const SharedLmvImage& image) const;

private:
    // Handlers of the form's commands and of the window's parts, connected in the window's own
    // files.
    void showPage(QList<SharedLmvImage> images);
    void updateProgressIndicator(int iCur, int iTotal);
    void on_uberChanged(int value, bool moving);
    // The floating panel's look strength, stored as layer 0's look strength.
    void on_looksStrengthChanged(int value, bool moving);
    void activeImageAreaChanged(int idxOnPage, ImageArea* newArea, ImageArea* oldArea);
    void on_histogramClippingChanged(bool bShowWhitesClipping, bool bShowBlacksClipping);
    void on_applyProgress(int current, int total);
    void doLowResPostApply(SharedLmvImage image);
    void mainCancelClicked();
    void mainApplyClicked();

    void on_actionOpen_triggered();
    void on_actionReopenAllPhotos_triggered();
    void on_actionClose_triggered();
    void on_actionCloseAll_triggered();
    void openByImagePath(int index);
    void downloadFileByIndex(int index);

    void on_actionSave_triggered();
    void on_actionSaveAs_triggered();
    void on_actionSaveAll_triggered();
    void on_closeAndSaveButton_clicked();

    void on_modeButtonSimple_clicked();
    void on_modeButtonEdit_clicked();
    void on_learnButton_clicked();

    void selectColor(bool checked);
    void colorSelected(int hue, int saturation, int lightness);
    void on_toggleQuickCorrectButton_toggled(bool checked);
    void on_actionCopySettings_triggered();
    void on_actionPasteSettings_triggered();
    void on_aboutButton_clicked();
    void reportManualClipartSpecimen(SharedLmvImage image);
    void appEventTriggered(std::string category, std::string name);
    void appNumEventTriggered(std::string category, std::string name, double value);
    void appTxtEventTriggered(std::string category, std::string name, std::string text);
    void appTxtEventTriggeredImageSaved(QSharedPointer<Preset> preset, bool cropOn);

    // Presets from the window.
    void savePreset();
    void updatePreset(QSharedPointer<Preset> preset);
    void requestRootOrSubcategoryPreset(bool root, int subCategory);
    void onExportToAPI(QSharedPointer<Preset> preset);
    // Printing and Help.
    void on_actionPrint_triggered();
    void on_actionUserManual_triggered();
    void on_actionGetSupport_triggered();
    void on_actionSendDebuggingData_triggered();
    void on_actionAbout_triggered();
    void slotApplyActivated();
    void slotCancelActivated();
    void onPresetGenerated(QSharedPointer<Preset> preset, bool cropOn);

    void loadBuiltInPresets();
    // The presets panel (MainWindowPresetsPanel.cpp): bound to the registry once, to each
    // current image on connectCurrentImage, and showing the image's presets.
    void connectPresetsPanel();
    void connectPresetsPanelToImage(const SharedLmvImage& image);
    void showImagePresetsInPanel();
    void connectScenePanel();
    void connectScenePanelToImage(const SharedLmvImage& image);
    void showImageScenesInPanel();
    // The scene preset of the current image's detected class, without an undo step.
    void applyDetectedCategoryPreset();
    void setupPeriphery();
    // The preprocessing, AI white-balance and background-balancing panels
    // (MainWindowEditPanels.cpp).
    void setupEditPanels();
    void onJobPostprocessingAction(int action);
    void onJobSessionConfigured();
    void chooseDefaultPreset();
    void openStartupFiles();
    void connectPanels();
    // The constructor's steps, in their order (MainWindow.cpp).
    void setupWorkspace();
    void setupUndo();
    void applyOptions();
    void connectOpenFiles();
    void connectPageGrid();
    void connectPresets();
    void startAnalytics();
    void showVersion();
    void restoreViewState();
    void setupRecentFiles();
    void connectSaveRoad();
    // The menu commands and the buttons of the form, each to its handler.
    void connectCommands();
    // What the window's saving reports: usage events, the status line, closing.
    void connectSaving();
    // What the window's opening asks: files to open, usage events, RAW files and recent files.
    void connectFileOpening();
    // The tool panels (MainWindowToolPanels.cpp): developer controls, the smart-editing
    // requests and the colour panel's built-in looks.
    void connectToolPanels();
    void connectViewButtons();
    // The film strip's requests (MainWindowFilmStrip.cpp).
    void connectFilmStrip();
    void onCropModeChange(bool enabled, bool userTriggered);
    // The face selection panel: zoom to a picked face, and its faces model (MainWindowFaces.cpp).
    void connectFaceSelection();
    void zoomToFace(const QRect& face);
    void connectFaceSelectionToImage(const SharedLmvImage& image);
    // The Retouching 2.0 panel's notice of the faces it leaves alone follows the image's faces.
    void updateRetouchNotice(LmvImage* document);
    // The crop panel, its crop presets and their folder (MainWindowCrop.cpp).
    void setupCropPanel();
    void applyCropSettings();
    // The widget over which the crop frame lies: the active image area's view.
    QWidget* cropFrameCarrier() const;
    void onCropSettingsRequest(const CropSettings& settings, bool userTriggered);
    void updateSyncStates();
    // The loaded page is shown as loaded, or the current page shown again (PageLoading tells).
    void onPageSettled(const QList<SharedLmvImage>& images, bool cancelled);

    // The window's state, shared by the files of the window (MainWindow_p.h).
    const std::unique_ptr<MainWindowPrivate> d;
};

#endif
