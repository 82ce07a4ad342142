/*
 * Shows one taken path with a free name already filled in, and turns the pressed button into a
 * Result code for exec(). The proposed name and a typed one pass the same test, fileNameIsValid,
 * which looks at the disk and then asks the caller's optional check. A typed name that fails keeps
 * the dialog open with an error message.
 */
#include "SaveFileCollisionDialog.h"

#include <QDir>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "DialogStyle.h"
#include "PresetFileNameSanitizer.h"
#include "ui_SaveFileCollisionDialog.h"

SaveFileCollisionDialog::SaveFileCollisionDialog(const QString& path, QWidget* parent,
                                                 TakenCheck alsoTaken)
    : QDialog(parent),
      m_ui(new Ui::SaveFileCollisionDialog),
      m_path(path),
      m_alsoTaken(std::move(alsoTaken)) {
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    for (QWidget* child : findChildren<QWidget*>())
        child->setAccessibleName(QStringLiteral("saveFileCollisionDialog/") + child->objectName());
    m_ui->conflictingFileErrorMessage->hide();

    const QFileInfo info(m_path);
    m_ui->newNameLineEdit->setText(uniqueName(info));
    m_ui->conflictingFileName->setText(info.fileName());

    // Cancel has the value 0, the same as QDialog::Rejected, so Escape or closing the window also
    // counts as cancelling this file.
    connect(m_ui->cancelButton, &QPushButton::clicked, this, [this] { done(Cancel); });
    connect(m_ui->keepBothButton, &QPushButton::clicked, this, [this] { done(KeepBoth); });
    connect(m_ui->replaceExistingButton, &QPushButton::clicked, this, [this] { done(Overwrite); });
    connect(m_ui->changeNameButton, &QPushButton::clicked, this,
            &SaveFileCollisionDialog::changeNameClicked);
    // A blank name names nothing.
    auto updateChangeName = [this] {
        m_ui->changeNameButton->setEnabled(!m_ui->newNameLineEdit->text().trimmed().isEmpty());
    };
    connect(m_ui->newNameLineEdit, &QLineEdit::textChanged, this, updateChangeName);
    // The name was filled in before the signal was connected, so the button's first state is set
    // by hand.
    updateChangeName();

    setStyleSheet(dialogStyleSheet());
    m_ui->newNameLineEdit->setValidator(new QRegularExpressionValidator(
        PresetFileNameSanitizer::regularExpression(), m_ui->newNameLineEdit));
}

SaveFileCollisionDialog::~SaveFileCollisionDialog() = default;

QString SaveFileCollisionDialog::uniqueName(const QFileInfo& info) const {
    const QString pattern = info.completeBaseName() + QStringLiteral("-%1");
    // Counts up until a name is free: for "a.jpg" with "a-1.jpg" taken, the stem "a-2" is
    // returned.
    for (int n = 1;; ++n) {
        const QString stem = pattern.arg(n);
        const QString candidate =
            info.path() + QLatin1Char('/') + stem + QLatin1Char('.') + info.suffix();
        if (fileNameIsValid(candidate)) return stem;
    }
}

bool SaveFileCollisionDialog::fileNameIsValid(const QString& path) const {
    const QFileInfo info(path);
    // A link with a missing target does not exist for exists(), yet it occupies the name.
    if (info.exists() || info.isSymLink()) return false;
    return !(m_alsoTaken && m_alsoTaken(path));
}

void SaveFileCollisionDialog::changeNameClicked() {
    if (m_ui->newNameLineEdit->text().trimmed().isEmpty()) return;
    const QFileInfo info(m_path);
    // Only the stem can be changed; folder and suffix come from the original path, so "b" typed
    // for "/out/a.jpg" gives "/out/b.jpg".
    const QString newPath = info.absolutePath() + QLatin1Char('/') + m_ui->newNameLineEdit->text() +
                            QStringLiteral(".%1").arg(info.suffix());
    if (!fileNameIsValid(newPath)) {
        m_ui->conflictingFileErrorMessage->show();
        return;
    }
    // The new path must be announced before done(), because the caller reads it as soon as exec()
    // returns.
    emit requestChangeName(newPath);
    done(ChangeName);
}
