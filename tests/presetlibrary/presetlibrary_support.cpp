/*
 * Builds the data the preset tests start from and operates the dialogs that block them. Presets
 * and groups are made either as objects or as XML text to be written to a file, with uids numbered
 * in list order. A test creates a ModalScript before the call that opens a dialog; its timer keeps
 * running in the dialog's event loop and hands each new pop-up or modal window to the next step.
 * The steps use the helpers at the end to pick actions, files and buttons, and these report a
 * failure when the target is not found.
 */
#include "presetlibrary_support.h"

#include <QFile>
#include <QFileInfo>

#include "Preset.h"
#include "PresetGroup.h"

namespace {
QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

QString profileText(const QString& name, int uid) {
    return QStringLiteral(
               "<profile><names><name lang=\"en\">%1</name></names><uid>%2</uid>"
               "<LMVersion>6</LMVersion></profile>")
        .arg(escaped(name))
        .arg(uid);
}
}  // namespace

QByteArray presetFileText(const QList<GroupText>& groups, const QStringList& ungrouped) {
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<profiles>");
    for (const GroupText& group : groups) {
        // Without a uuid the attribute is left out altogether and not written empty.
        text += group.uuid.isEmpty() ? QStringLiteral("<group>")
                                     : QStringLiteral("<group uuid=\"%1\">").arg(group.uuid);
        text +=
            QStringLiteral("<names><name lang=\"en\">%1</name></names>").arg(escaped(group.name));
        // The uids start again at 1 in each group, while the ungrouped presets count from 100, so
        // the two ranges stay apart for groups of fewer than 100 presets.
        int uid = 1;
        for (const QString& preset : group.presets) text += profileText(preset, uid++);
        text += QStringLiteral("</group>");
    }
    int uid = 100;
    for (const QString& preset : ungrouped) text += profileText(preset, uid++);
    text += QStringLiteral("</profiles>");
    return text.toUtf8();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    // An existing file is replaced. The directory has to exist, as QFile does not create it.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

SharedPreset makePreset(const QString& name, int uid, bool builtIn) {
    // The deleter leaves the deletion to the event loop, so dropping the last reference inside a
    // slot does not destroy the preset while its code may still be running.
    SharedPreset preset(new Preset, &QObject::deleteLater);
    preset->setName(name, QStringLiteral("en"));
    preset->uid = uid;
    preset->version = 6;
    preset->system = builtIn;
    preset->initializeParams();
    return preset;
}

PresetGroup* makeGroup(const QString& name, const QStringList& presets, bool builtIn) {
    auto* group = new PresetGroup(name);
    // Sets the system flag only; a test that needs a read-only group has to call setReadOnly
    // itself. The presets get the uids 1, 2, 3 and so on.
    group->system = builtIn;
    int uid = 1;
    for (const QString& presetName : presets)
        group->appendPreset(makePreset(presetName, uid++, builtIn));
    return group;
}

QStringList groupNames(const QList<PresetGroup*>& groups) {
    QStringList names;
    for (const PresetGroup* group : groups) names.append(group->name(QString()));
    return names;
}

QStringList presetNames(const PresetGroup* group) {
    QStringList names;
    for (const SharedPreset& preset : group->presets()) names.append(preset->name());
    return names;
}

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

ModalScript::ModalScript(QList<Step> steps) : m_steps(std::move(steps)) {
    // A new window is noticed within about 10 ms, also while exec() blocks the test, since a
    // nested event loop still delivers timers.
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer.start();
}

ModalScript::~ModalScript() {
    // A dialog that never opened leaves its step in the list, which fails the test at the end of
    // the script's scope.
    EXPECT_TRUE(m_steps.isEmpty()) << m_steps.size() << " dialog steps were not reached";
}

void ModalScript::poll() {
    // A menu that is closing may still be the active pop-up while the dialog its action opened
    // is already up.
    QWidget* open = nullptr;
    // The pop-up is tried before the modal window. The window handled last is passed over, so that
    // one dialog does not use up two steps while it is closing.
    for (QWidget* candidate :
         {QApplication::activePopupWidget(), QApplication::activeModalWidget()})
        if (candidate && candidate != m_last && candidate->isVisible()) {
            open = candidate;
            break;
        }
    if (!open || m_steps.isEmpty()) return;
    m_last = open;
    // Taken off the list before it runs: if the step opens another dialog, the next poll already
    // finds the following step. The window is the timer's context, so the call is dropped if the
    // window is destroyed first.
    const Step step = m_steps.takeFirst();
    ++m_done;
    // Outside this timer's own call, so that a dialog the step opens is polled in turn.
    QTimer::singleShot(0, open, [step, open] { step(open); });
}

QStringList actionTexts(QWidget* menu) {
    QStringList texts;
    for (QAction* action : menu->actions())
        if (action->isVisible()) texts << action->text();
    return texts;
}

void chooseAction(QWidget* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            auto* qmenu = qobject_cast<QMenu*>(menu);
            qmenu->setActiveAction(action);
            // Return closes the menu with the active action as exec()'s answer.
            QTest::keyClick(qmenu, Qt::Key_Return);
            return;
        }
    }
    ADD_FAILURE() << "no action " << text.toStdString();
    // Closes the menu even after the failure, or its exec() would never return and the test would
    // hang.
    menu->close();
}

void chooseFiles(QWidget* dialog, const QStringList& paths) {
    auto* fileDialog = qobject_cast<QFileDialog*>(dialog);
    ASSERT_TRUE(fileDialog) << dialog->metaObject()->className();
    auto* edit = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(edit);
    // Several files are entered by bare name, so all paths must lie in the folder of the first
    // one, and the list must not be empty.
    fileDialog->setDirectory(QFileInfo(paths.first()).absolutePath());
    if (paths.size() == 1) {
        edit->setText(paths.first());
    } else {
        // Several names are entered the way the dialog expects them, quoted and separated by
        // spaces: "a.preset" "b.preset".
        QStringList names;
        for (const QString& path : paths)
            names << QLatin1Char('"') + QFileInfo(path).fileName() + QLatin1Char('"');
        edit->setText(names.join(QLatin1Char(' ')));
    }
    // accept() is protected in QFileDialog but public in QDialog; the virtual call still reaches
    // the file dialog's version.
    static_cast<QDialog*>(fileDialog)->accept();  // QFileDialog::accept checks the name
}

void clickButton(QWidget* dialog, const QString& nameOrText) {
    // The object name is tried first, then the text of the visible buttons. If neither matches,
    // the dialog is rejected so that the test can go on.
    if (auto* button = dialog->findChild<QAbstractButton*>(nameOrText)) {
        button->click();
        return;
    }
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        if (button->text() == nameOrText && button->isVisible()) {
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << nameOrText.toStdString() << " in "
                  << dialog->metaObject()->className();
    if (auto* d = qobject_cast<QDialog*>(dialog)) d->reject();
}
