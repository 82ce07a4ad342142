// ColorSamplerWidget: a colour chip and an arrow button that unfold a list of colour swatches;
// a click on a swatch makes its colour current.
#ifndef KESTRUM_COLORSAMPLERWIDGET_H
#define KESTRUM_COLORSAMPLERWIDGET_H

#include <QColor>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <memory>

class ColorSamplerDelegate;
class QListView;
class QModelIndex;
class QToolButton;

namespace Ui {
class ColorSamplerWidget;
}

class ColorSamplerWidget : public QWidget {
    Q_OBJECT
public:
    explicit ColorSamplerWidget(QWidget* parent = nullptr);
    ~ColorSamplerWidget() override;

    // Replaces the swatches; names may be fewer than colours. Clears the current row.
    void setColors(const QList<QColor>& colors, const QStringList& names = {});
    QColor currentColor() const { return m_currentColor; }
    // The current swatch's row, -1 when there is none.
    int currentRow() const;
    QListView* listView() const;
    // Paints the chip in `color` (opaque) and repaints it and `button`.
    void setButtonColor(QToolButton* button, const QColor& color);

    Ui::ColorSamplerWidget* form() const { return m_ui.get(); }

public slots:
    // Shows a colour that need not be a swatch; a colour other than the current one (also in
    // another colour model) clears the current row. Emits nothing.
    void setCurrentColor(QColor color);
    // Makes a swatch current; a row outside the list leaves none, in opaque black. Emits nothing.
    void setCurrentRow(int index);

signals:
    // Emitted only when the user clicks a swatch.
    void currentColorChanged(QColor color);

private:
    void pick(const QModelIndex& index);

    std::unique_ptr<Ui::ColorSamplerWidget> m_ui;
    // The list view does not own its delegate.
    std::unique_ptr<ColorSamplerDelegate> m_delegate;
    QColor m_currentColor;
    QList<QColor> m_colors;
    QStringList m_names;
};

#endif
