// NameDialog: asks for the name of a new, cloned or renamed AI model, group or preset and
// refuses names that break the name rules, inline, from the first press of OK on.
#ifndef KESTRUM_NAMEDIALOG_H
#define KESTRUM_NAMEDIALOG_H

#include <QDialog>
#include <QString>

class PresetGroup;
class PresetManager;

namespace Ui {
class NameDialog;
}

class NameDialog : public QDialog {
    Q_OBJECT
public:
    enum Type { TypeAIModel = 0, TypeGroup = 1, TypePreset = 2 };
    enum Mode { ModeCreate = 0, ModeClone = 1, ModeRename = 2 };

    NameDialog(Type type, Mode mode, PresetManager* manager, const QString& name,
               const QString& info, QWidget* parent = nullptr);
    ~NameDialog() override;

    // The presets of this group are the scope of a preset name.
    void setPresetGroup(PresetGroup* group) { m_group = group; }

    QString name() const;
    bool validate();
    bool hasError() const;
    void updateError(const QString& message);

private:
    bool isDuplicate(const QString& name) const;

    Ui::NameDialog* m_ui;
    Mode m_mode;
    Type m_type;
    PresetManager* m_manager;
    PresetGroup* m_group = nullptr;
    // In rename mode the item being renamed is outside its own scope.
    QString m_renamedName;
};

#endif
