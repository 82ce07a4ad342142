// The dialogs of renaming a look: the confirmation of the new name, and the collision dialog
// shown when another look of the group bears it, which offers to skip or to type a free name.
#ifndef KESTRUM_LOOKNAMINGDIALOGS_H
#define KESTRUM_LOOKNAMINGDIALOGS_H

#include <QDialog>
#include <QString>

class Look;
class LookGroup;

namespace Ui {
class LookConfirmationDialog;
class PresetNameCollisionDialog;
}  // namespace Ui

class LookConfirmationDialog : public QDialog {
    Q_OBJECT
public:
    LookConfirmationDialog(Look* look, bool developLook, QWidget* parent = nullptr);
    ~LookConfirmationDialog() override;

    // The text confirmed with OK; empty after Cancel or closing.
    QString getName() const { return m_name; }
    bool isDevelopLook() const { return m_developLook; }
    // A name the look file can take: one path component that the validator accepts.
    static bool isAcceptableName(const QString& name);

public slots:
    void onSaveClicked();
    void onCancelClicked();

private:
    Ui::LookConfirmationDialog* m_ui;
    Look* m_look;
    QString m_name;
    bool m_developLook;
};

class LookNameCollisionDialog : public QDialog {
    Q_OBJECT
public:
    LookNameCollisionDialog(Look* look, LookGroup* group, QWidget* parent, const QString& name);
    ~LookNameCollisionDialog() override;

    QString newName() const;

public slots:
    void validateSaveAs();

private:
    bool isDuplicate(const QString& name) const;

    Ui::PresetNameCollisionDialog* m_ui;
    Look* m_look;
    LookGroup* m_group;
};

#endif
