/*
 * Decides which images of a closing set may go, asking the user when some have unsaved edits.
 * closable() filters the set with changed(), shows a modal box, and for Save hands the edited
 * images to ImageSaving and keeps those it returns. The caller closes just what comes back, so an
 * empty result stops the closing.
 */
#include "UnsavedChanges.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "ImageSaving.h"

UnsavedChanges::UnsavedChanges(QWidget* window, ImageSaving* saving)
    : QObject(window), m_window(window), m_saving(saving) {}

QList<SharedLmvImage> UnsavedChanges::changed(const QList<SharedLmvImage>& images) {
    QList<SharedLmvImage> result;
    // Null entries are skipped here, so `edited` in closable() holds only valid pointers.
    for (const SharedLmvImage& image : images)
        if (image && !image->isUnreadable() && image->hasUnsavedChanges()) result.append(image);
    return result;
}

QList<SharedLmvImage> UnsavedChanges::closable(const QList<SharedLmvImage>& images,
                                               const QString& detail) {
    const QList<SharedLmvImage> edited = changed(images);
    if (edited.isEmpty()) return images;

    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), QString(),
                    QMessageBox::NoButton, m_window);
    box.setObjectName(QStringLiteral("unsavedChangesBox"));
    const int n = edited.size();
    box.setText(
        n == 1 ? tr("%1 has unsaved changes.").arg(QFileInfo(edited.first()->filePath()).fileName())
               : tr("%n photos have unsaved changes.", "", n));
    box.setInformativeText(detail.isEmpty()
                               ? tr("Save the changes before closing? Changes you discard are "
                                    "lost.")
                               : detail);
    QPushButton* save = box.addButton(QMessageBox::Save);
    save->setObjectName(QStringLiteral("saveButton"));
    QPushButton* discard = box.addButton(QMessageBox::Discard);
    discard->setObjectName(QStringLiteral("discardButton"));
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    box.setDefaultButton(save);
    // Closing the box with Escape or its title bar thus counts as Cancel.
    box.setEscapeButton(cancel);
    box.exec();

    if (box.clickedButton() == discard) return images;
    // Anything but Discard or Save ends as a cancel, so no edit is lost by an unexpected way out
    // of the box.
    if (box.clickedButton() != save) return {};
    const QList<SharedLmvImage> saved = m_saving->saveForClosing(edited);
    QList<SharedLmvImage> result;
    // Goes through the original list to keep its order. With A, B and C given, B and C edited and
    // only B saved, the result is A and B, and C stays open.
    for (const SharedLmvImage& image : images)
        if (!edited.contains(image) || saved.contains(image)) result.append(image);
    return result;
}
