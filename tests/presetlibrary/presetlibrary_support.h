// Shared helpers of the preset-library tests: preset file text, registries filled from it.
#ifndef KESTRUM_TESTS_PRESETLIBRARY_SUPPORT_H
#define KESTRUM_TESTS_PRESETLIBRARY_SUPPORT_H

#include <QByteArray>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <utility>

class PresetGroup;

struct GroupText {
    GroupText(QString n, QStringList p, QString u = QString())
        : name(std::move(n)), presets(std::move(p)), uuid(std::move(u)) {}
    QString name;
    QStringList presets;
    QString uuid;
};

// A preset file with these groups and, after them, ungrouped presets of these names.
QByteArray presetFileText(const QList<GroupText>& groups, const QStringList& ungrouped = {});
void writeBytes(const QString& path, const QByteArray& bytes);
// A fresh preset outside any group with an "en" name and a default stack.
QSharedPointer<class Preset> makePreset(const QString& name, int uid = 1, bool builtIn = false);
// A group of fresh presets (uids 1, 2, ...), owned by the caller.
PresetGroup* makeGroup(const QString& name, const QStringList& presets, bool builtIn = false);
QStringList groupNames(const QList<PresetGroup*>& groups);
QStringList presetNames(const PresetGroup* group);

#endif

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

// Answers the modal dialogs and pop-up menus that open while it lives, one step each, in order.
// A step gets the dialog or menu; the script fails the test when steps are left at its end.
class ModalScript : public QObject {
public:
    using Step = std::function<void(QWidget*)>;
    explicit ModalScript(QList<Step> steps);
    ~ModalScript() override;
    int done() const { return m_done; }

private:
    void poll();

    QList<Step> m_steps;
    QTimer m_timer;
    QPointer<QWidget> m_last;
    int m_done = 0;
};

// The texts of a menu's visible actions, in order.
QStringList actionTexts(QWidget* menu);
// Triggers the visible action of that text in an open menu.
void chooseAction(QWidget* menu, const QString& text);
// Picks a file in an open file dialog and accepts it.
void chooseFiles(QWidget* dialog, const QStringList& paths);
// Clicks the push button of that object name, or the message box button of that text.
void clickButton(QWidget* dialog, const QString& nameOrText);
