// LooksViewWidget: the looks panel. The user picks an output look from the output look groups,
// shown as groups of thumbnails rendered on the current photograph, sets its strength (and, in
// the other product line, saturation and contrast), and renames, deletes or reveals the user's
// own looks. The panel writes the current look into layer 0 of the parameter stack and shows a
// stack's look again; a hidden tree view over the same model keeps the selection logic.
#ifndef KESTRUM_LOOKSVIEWWIDGET_H
#define KESTRUM_LOOKSVIEWWIDGET_H

#include <QList>
#include <QMetaObject>
#include <QPersistentModelIndex>
#include <QTreeView>
#include <memory>
#include <string>
#include <vector>

#include "ParameterPanel.h"

class Look;
class LookFile;
class LookGroup;
class LooksModel;
class LooksThumbnailCategoryView;
class QFrame;
class QItemSelection;
class QLabel;
class QLMVPlatform;
class SliderWrapper;
class SpinBoxWrapper;
class StrengthWidget;
class ToolHeaderWidget;

// A tree view where a press on the selected item deselects it.
class DeselectableTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit DeselectableTreeView(QWidget* parent = nullptr) : QTreeView(parent) {}

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

class LooksViewWidget : public ParameterPanel {
    Q_OBJECT
public:
    explicit LooksViewWidget(QWidget* parent = nullptr);
    ~LooksViewWidget() override;

    void setOutputLooks(QList<LookGroup*> groups);
    void fillParams(QLMVParams* stack) override;
    void readParams(const QLMVParams* stack) override;
    int strength() const;
    LooksModel* model() const { return m_model; }
    void startThumbnailsProcessing(const QString& path, QLMVPlatform* platform);
    void refreshExpandedState();
    void updateVerticalPolicy();
    static QString getUniqueFilename(const QString& dir, const QString& fileName);
    static void setupView(QTreeView* view);

    // The form's controls.
    ToolHeaderWidget* toolHeaderWidget = nullptr;
    QFrame* groupBox1 = nullptr;
    StrengthWidget* lookStrength = nullptr;
    QLabel* outLUTSaturationLabel = nullptr;
    SliderWrapper* outLUTSaturationSlider = nullptr;
    SpinBoxWrapper* outLUTSaturationSpinBox = nullptr;
    QLabel* outLUTContrastLabel = nullptr;
    SliderWrapper* outLUTContrastSlider = nullptr;
    SpinBoxWrapper* outLUTContrastSpinBox = nullptr;
    DeselectableTreeView* looksTextView = nullptr;
    LooksThumbnailCategoryView* thumbnailCategoryView = nullptr;
    QFrame* line = nullptr;

    // Why the last rename or delete was refused or failed; empty after one that worked.
    QString lastRefusal() const { return m_lastRefusal; }

signals:
    void strengthChanged(int value, bool moving);
    void appEventGenerated(std::string category, std::string name);

public slots:
    void changeCurrentLook();
    void setStrength(int value, bool moving);
    void on_resetParamsButton_clicked();
    void renameLooks(Look* look, QPersistentModelIndex persistentIndex);
    void removeLooks(Look* look, QPersistentModelIndex persistentIndex);
    void findLooks(Look* look, QPersistentModelIndex persistentIndex);
    void pressOnKeyboard();

protected:
    // The name confirmed in the naming dialog; empty when cancelled.
    virtual QString askNewName(Look* look);
    // The collision dialog's answer (2: save under `name`, which it may change).
    virtual int askCollision(Look* look, LookGroup* group, QString& name);
    // Tells the user why a rename or delete did not happen.
    virtual void refuse(const QString& text);

private:
    void buildForm();
    void onCurrentLookChanged();
    void onTreeCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void onTreeSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    // The user's output looks folder, where renames and deletes may write.
    static QString outputFolder();
    static bool liesInOutput(const QString& folder);

    LooksModel* m_model = nullptr;
    QMetaObject::Connection m_deferredStart;
    std::vector<std::unique_ptr<LookFile>> m_madeFiles;
    QString m_lastRefusal;
};

#endif
