// The RAW editor hand-off of the main window.
#include "RawHandOff.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QPixmapCache>
#include <QPushButton>
#include <QSettings>
#include <QWidget>
#include <cstring>
#include <string>

#include "LmvImage.h"
#include "QLMVPlatform.h"

namespace {

// Carries RAW photographs from the main window to a separate editor window and brings the
// developed settings back. Opened files are narrowed to RAW documents, the stored choice or a
// question decides whether they go on, and openRawEditor then disables the window while the editor
// is up. The editor's report runs takeBack, and its destruction enables the window and refreshes
// the thumbnails, so both routes give the window back. Edits in the RAW panel skip the editor and
// reach the current image through panelChanged.
QString mwTr(const char* text) {
    return QCoreApplication::translate("MainWindow", text);
}

const char* const kAlwaysOpenRawEditor = "AlwaysOpenRawEditor";

}  // namespace

RawHandOff::RawHandOff(Host host, QObject* parent) : QObject(parent), m_host(std::move(host)) {}

RawHandOff::~RawHandOff() {
    if (!m_editor) return;
    // The window and its documents are going too: nothing is given back or drawn again.
    m_editor->disconnect(this);
    // Deleting emits destroyed; without the disconnect above, that would run the handler from
    // openRawEditor, which enables the window and refreshes the thumbnails.
    delete m_editor.data();
}

void RawHandOff::handleRawFiles(const QStringList& files) {
    QList<SharedImage> kept;
    if (m_host.rawImages) {
        for (const SharedImage& image : m_host.rawImages()) {
            const QString path = image->filePath();
            // Paths must match exactly, and a Host without isRaw keeps nothing. The result follows
            // the order of the open documents, not that of the files passed in, and
            // openRawEditorDialog ignores an empty list.
            if (files.contains(path, Qt::CaseSensitive) && m_host.isRaw && m_host.isRaw(path))
                kept.append(image);
        }
    }
    openRawEditorDialog(kept);
}

void RawHandOff::openRawEditorDialog(const QList<SharedImage>& images) {
    if (images.isEmpty() || m_host.separateRawEditor) return;
    // With nothing stored the value is 2, which is neither "always" nor "never", so the question
    // is asked.
    const int always = QSettings().value(QLatin1String(kAlwaysOpenRawEditor), 2).toInt();
    if (always == 0) {
        openRawEditor(images);
        return;
    }
    if (always == 1) return;

    QMessageBox box(m_host.window);
    box.setObjectName(QStringLiteral("largeMessageBox"));
    box.setInformativeText(
        mwTr("You are opening RAW files. Would you like to develop them in the "
             "RAW Editor or open them with default settings?"));
    // As the only button with the reject role, Open is also what Escape or closing the box stands
    // for: the files keep their default settings.
    QPushButton* open = box.addButton(mwTr("Open"), QMessageBox::RejectRole);
    QPushButton* develop = box.addButton(mwTr("Develop"), QMessageBox::AcceptRole);
    box.setDefaultButton(open);
    auto* remember = new QCheckBox(mwTr("Remember this choice"), &box);
    bool ticked = false;
    connect(remember, &QCheckBox::stateChanged, &box,
            [&ticked](int state) { ticked = state == Qt::Checked; });
    box.setCheckBox(remember);
    box.setWindowState(box.windowState() | Qt::WindowActive);
    box.exec();

    const bool developChosen = box.clickedButton() == develop;
    // Ticking the box and choosing Develop stores 0, so the next call goes straight to the editor;
    // with Open it stores 1, and later calls return before asking.
    if (ticked) QSettings().setValue(QLatin1String(kAlwaysOpenRawEditor), developChosen ? 0 : 1);
    if (developChosen) openRawEditor(images);
}

void RawHandOff::openRawEditor(const QList<SharedImage>& images) {
    openRawEditor(images, images.isEmpty() ? SharedImage() : images.first());
}

void RawHandOff::openRawEditor(const QList<SharedImage>& images, const SharedImage& current) {
    if (images.isEmpty() || !m_host.createEditor) return;
    if (m_host.numEvent)
        m_host.numEvent(QStringLiteral("actions"), QStringLiteral("develop"), images.size());

    const QPointer<QWidget> window = m_host.window;
    // The report callback has to be built before the editor exists, so it shares this holder,
    // which is filled once createEditor returns. The QPointer inside turns null if the editor is
    // destroyed first.
    auto editorRef = std::make_shared<QPointer<QWidget>>();
    // The callback holds its own copy of the list, so the documents stay alive until the editor
    // has reported, even if they are closed elsewhere.
    QWidget* editor =
        m_host.createEditor(images, current, [images, window, editorRef](const Changes& changes) {
            takeBack(images, changes);
            if (window) window->setEnabled(true);
            // The editor has reported; it goes once its own close handling is over.
            if (*editorRef) (*editorRef)->deleteLater();
        });
    // No editor was made, and the window has not been disabled yet, so there is nothing to undo.
    if (!editor) return;
    *editorRef = editor;
    m_editor = editor;
    // However the editor goes, the window is usable again, with the documents' thumbnails.
    connect(editor, &QObject::destroyed, this, [images, window] {
        if (window) window->setEnabled(true);
        refreshThumbnails(images);
    });
    editor->show();
    // Disabled last, when both handlers that enable the window again are in place.
    if (window) window->setEnabled(false);
}

void RawHandOff::takeBack(const QList<SharedImage>& images, const Changes& changes) {
    for (const SharedImage& image : images) {
        // A fresh record for each image: clearing the preview mark in the existing one would alter
        // settings the image or the editor's copy still holds.
        QSharedPointer<LMVRAWParams> raw(new LMVRAWParams);
        const SharedImage developed = changes.value(image);
        // An image missing from the changes gets a null value here and falls back to its own
        // record, so an empty report still passes over every image.
        const QSharedPointer<LMVRAWParams> source =
            developed ? developed->rawParams() : image->rawParams();
        if (!source) continue;
        *raw = *source;
        // The editor's mark goes: the record develops at full quality again.
        raw->bPreviewQuality = false;
        image->setCorrectionParamsRaw(raw);
    }
}

namespace {

// False for a null image, a missing platform, a failed query or a file that is not RAW. The camera
// and lens pointers may be null when only the answer matters, as in panelChanged.
bool rawProperties(const RawHandOff::SharedImage& image, std::string* camera, std::string* lens) {
    bool isRaw = false;
    QLMVPlatform* platform = image ? image->platform() : nullptr;
    if (!platform || platform->getImageProperties(&isRaw, camera, lens, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr, nullptr) != 0)
        return false;
    return isRaw;
}

}  // namespace

void RawHandOff::refreshThumbnails(const QList<SharedImage>& images) {
    for (const SharedImage& image : images) {
        if (!image || image->createAndCacheThumbnail()) continue;
        // Not loaded: the film strip reads the file's own thumbnail again.
        const QString key = QDir::toNativeSeparators(image->filePath());
        // Both entries must go before the signal is sent, or the editor's picture could be found
        // in the cache again. The keys use native separators, while the signal carries the path as
        // the image stores it.
        QPixmapCache::remove(key);
        QPixmapCache::remove(LmvImage::previewCacheKey(key));
        emit image->requestThumbChanged(image->filePath(), false);
    }
}

void RawHandOff::updateRawWidget() {
    const SharedImage image = m_host.currentImage ? m_host.currentImage() : SharedImage();
    if (!image || !m_host.setRawProperties) return;
    std::string camera, lens;
    const bool isRaw = rawProperties(image, &camera, &lens);
    // Called for images that are not RAW too, with isRaw false, so the Host is told when the
    // current image has no RAW identity to show.
    m_host.setRawProperties(isRaw, QString::fromLatin1(camera.c_str()),
                            QString::fromLatin1(lens.c_str()));
}

void RawHandOff::panelChanged() {
    const SharedImage image = m_host.currentImage ? m_host.currentImage() : SharedImage();
    if (!image || !m_host.fillRawParams || !rawProperties(image, nullptr, nullptr)) return;
    // The panel's values go into a copy, leaving the image's own record untouched until
    // setCorrectionParamsRaw receives the new one.
    QSharedPointer<LMVRAWParams> record(new LMVRAWParams);
    if (image->rawParams()) {
        *record = *image->rawParams();
    } else {
        // Zeroed first, so that a field the defaults do not set is zero and not left over from
        // memory.
        std::memset(record.data(), 0, sizeof(LMVRAWParams));
        QLMVPlatform::initializeDefaultRawParams(record);
    }
    // Filled after the copy or the defaults, so the panel's values win and whatever it does not
    // write keeps its earlier value.
    m_host.fillRawParams(record);
    image->setCorrectionParamsRaw(record);
}
