/*
 * Asks for a preset name and accepts it only after checking it against the two lists given at
 * construction. Both checks run when the OK button is clicked, and a refused name leaves the
 * dialog open with its text intact. Nothing is saved here: presetName() yields the raw text, and
 * toolPresetFileName() separately turns such text into a file name or a null string.
 */
#include "SaveToolPresetDialog.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>

#include "PresetFileNameSanitizer.h"
#include "ui_SaveToolPresetDialog.h"

SaveToolPresetDialog::SaveToolPresetDialog(const QList<QStringList>& builtInNames,
                                           const QStringList& userNames, QWidget* parent)
    : QDialog(parent),
      m_ui(new Ui::SaveToolPresetDialog),
      m_builtInNames(builtInNames),
      m_userNames(userNames) {
    // Registers the compiled-in resources, which is needed when they are linked from a static
    // library, and so has to come before the style sheet is opened.
    Q_INIT_RESOURCE(styles);
    m_ui->setupUi(this);
    m_ui->presetNameLineEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    QFile style(QStringLiteral(":/Style/dialog-styles.css"));
    // If the resource cannot be opened, the dialog simply keeps the default look.
    if (style.open(QIODevice::ReadOnly)) setStyleSheet(QString::fromUtf8(style.readAll()));

    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->okButton, &QPushButton::clicked, this, &SaveToolPresetDialog::onSaveClicked);
    // Only empty text disables the button; a name of blanks enables it, and toolPresetFileName()
    // gives null for that.
    connect(m_ui->presetNameLineEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_ui->okButton->setEnabled(!text.isEmpty()); });
}

SaveToolPresetDialog::~SaveToolPresetDialog() {
    // The form object is no QObject child and needs its own delete; the widgets it points to
    // belong to the dialog.
    delete m_ui;
}

QString SaveToolPresetDialog::presetName() const {
    return m_ui->presetNameLineEdit->text();
}

void SaveToolPresetDialog::onSaveClicked() {
    const QString name = presetName();
    for (const QStringList& names : qAsConst(m_builtInNames)) {
        if (names.contains(name)) {
            QMessageBox::information(this, windowTitle(),
                                     tr("A built-in preset with the name '%1' already exists. "
                                        "Please enter a different name.")
                                         .arg(name),
                                     QMessageBox::Ok);
            return;
        }
    }
    if (m_userNames.contains(name)) {
        const auto answer =
            QMessageBox::question(this, windowTitle(),
                                  tr("A preset with the name '%1' already exists. Do you want to "
                                     "replace the existing preset with a new one?")
                                      .arg(name),
                                  QMessageBox::Yes | QMessageBox::No);
        // Closing the question with Escape also counts as No, since that is its only rejecting
        // button.
        if (answer == QMessageBox::No) return;
    }
    accept();
}

QString toolPresetFileName(const QString& typedName) {
    const QString trimmed = typedName.trimmed();
    if (trimmed.isEmpty()) return QString();
    const QString fileName = PresetFileNameSanitizer::sanitizeFileName(trimmed);
    // Tested on the sanitized form, because that is what becomes part of a path. QDir::separator()
    // adds the backslash on Windows.
    if (fileName.contains(QLatin1Char('/')) || fileName.contains(QDir::separator()) ||
        fileName == QLatin1String(".") || fileName == QLatin1String(".."))
        return QString();
    return fileName;
}
