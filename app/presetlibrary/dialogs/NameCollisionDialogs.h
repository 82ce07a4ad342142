// The dialogs that settle a name collision: a preset going into a group that has a preset of
// its name, and an imported group named like a group of the registry. The result code tells
// the opener what to do: 0 skip, 1 overwrite the preset or combine the groups, 2 take newName().
// The new name is pre-filled with a free one and must pass the name rules before code 2.
#ifndef KESTRUM_NAMECOLLISIONDIALOGS_H
#define KESTRUM_NAMECOLLISIONDIALOGS_H

#include <QDialog>
#include <QSharedPointer>
#include <QString>

#include "NameRules.h"

class CustomLineEdit;
class Preset;
class PresetGroup;
class PresetManager;
class QLabel;
class QPushButton;

namespace Ui {
class PresetNameCollisionDialog;
class GroupNameCollisionDialog;
}  // namespace Ui

// What both collision dialogs share: the free name, the tests and the inline error.
class NameCollisionDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

    QString newName() const;
    bool validate();
    bool hasError() const;
    void updateError(const QString& message);
    // The incoming name followed by " 1", " 2"... up to the first that is no duplicate.
    QString uniqueName() const;
    virtual bool isDuplicate(const QString& name) const = 0;

protected:
    // Called by the subclass once its form is built.
    void setUp(CustomLineEdit* edit, QLabel* errorLabel, QPushButton* skip, QPushButton* middle,
               QPushButton* saveAs);
    virtual QString incomingName() const = 0;
    virtual namerules::Messages messages() const = 0;

private:
    CustomLineEdit* m_edit = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_saveAs = nullptr;
};

class PresetNameCollisionDialog : public NameCollisionDialog {
    Q_OBJECT
public:
    PresetNameCollisionDialog(QSharedPointer<Preset> preset, PresetGroup* group,
                              QWidget* parent = nullptr);
    ~PresetNameCollisionDialog() override;

    void setMessage(const QString& message);
    bool isDuplicate(const QString& name) const override;

protected:
    QString incomingName() const override;
    namerules::Messages messages() const override;

private:
    Ui::PresetNameCollisionDialog* m_ui;
    QSharedPointer<Preset> m_preset;
    PresetGroup* m_group;
};

class GroupNameCollisionDialog : public NameCollisionDialog {
    Q_OBJECT
public:
    GroupNameCollisionDialog(PresetGroup* group, PresetGroup* existing, PresetManager* manager,
                             QWidget* parent = nullptr);
    ~GroupNameCollisionDialog() override;

    bool isDuplicate(const QString& name) const override;

protected:
    QString incomingName() const override;
    namerules::Messages messages() const override;

private:
    Ui::GroupNameCollisionDialog* m_ui;
    PresetGroup* m_group;
    PresetManager* m_manager;
};

#endif
