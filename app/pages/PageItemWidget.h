// PageItemWidget: one cell of the page grid: an image area showing one photograph and a row of
// quick-correct buttons under it (strength, exposure, red, green, blue). A click reports which
// button was pressed with which mouse button and modifiers; the values come back from the
// photograph's parameters.
#ifndef KESTRUM_PAGEITEMWIDGET_H
#define KESTRUM_PAGEITEMWIDGET_H

#include <QList>
#include <QMetaObject>
#include <QSharedPointer>
#include <QWidget>

#include "QuickCorrectAction.h"

class ImageArea;
class LmvImage;
class ModifierButton;
class PresetManager;
class SingleImageArea;
using SharedLmvImage = QSharedPointer<LmvImage>;

namespace Ui {
class PageItemWidgetForm;
}

class PageItemWidget : public QWidget {
    Q_OBJECT
public:
    explicit PageItemWidget(QWidget* parent = nullptr);
    ~PageItemWidget() override;

    ImageArea* imageArea() const;
    // The single areas inside the image area: one in the single view, the two halves in the
    // double view.
    QList<SingleImageArea*> singleAreas() const;
    // The single area of the single view; null in the double view.
    SingleImageArea* singleArea() const;
    SharedLmvImage lmvImage() const { return m_image; }
    void setLmvImage(SharedLmvImage image);
    void setQuickCorrectValue(QuickCorrectAction action, int value);
    int quickCorrectValue(QuickCorrectAction action) const;
    void setVisibleQuickCorrectButtons(bool visible, bool retainSize);
    bool quickCorrectButtonsVisible() const;
    void setPresetManager(PresetManager* manager) { m_presetManager = manager; }
    PresetManager* presetManager() const { return m_presetManager; }
    ModifierButton* button(QuickCorrectAction action) const;
    void unloadItem();

signals:
    void quickCorrectChanged(QuickCorrectAction action, Qt::MouseButton buttonClicked,
                             Qt::KeyboardModifiers modifiersHeld);

public slots:
    void setQuickCorrectValues(SharedLmvImage image);

private:
    void connectButtons();

    Ui::PageItemWidgetForm* ui;
    SharedLmvImage m_image;
    PresetManager* m_presetManager = nullptr;
};

#endif
