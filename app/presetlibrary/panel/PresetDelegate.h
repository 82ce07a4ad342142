// PresetDelegate: draws the rows of a preset tree (group rows and preset rows) and turns clicks
// on a row's star and its "more" icon into signals and context menus.
#ifndef KESTRUM_PRESETDELEGATE_H
#define KESTRUM_PRESETDELEGATE_H

#include <QSharedPointer>
#include <QStyledItemDelegate>

class Preset;
class PresetManager;

class PresetDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit PresetDelegate(QWidget* view);

    void setPresetManager(PresetManager* manager) { m_manager = manager; }
    void setShowExportToApi(bool show) { m_showExportToApi = show; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The hot spots of a row's rectangle.
    static QRect starRect(const QRect& row);
    static QRect moreRect(const QRect& row);

signals:
    void groupClicked(QModelIndex groupIndex);
    void presetStarred(QSharedPointer<Preset> preset);
    void presetCloned(QSharedPointer<Preset> preset, bool setAsDefault);
    void updatePreset(QSharedPointer<Preset> preset);
    void exportPresetToApi(QSharedPointer<Preset> preset);
    // A usage event of the menus (export of a preset or group).
    void appEventGenerated(QByteArray category, QByteArray name);

private:
    QString elidedText(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    bool isSelected(const QModelIndex& index) const;

    QWidget* m_view;
    PresetManager* m_manager = nullptr;
    bool m_showExportToApi = false;
    bool m_pointerOnStar = false;
};

#endif
