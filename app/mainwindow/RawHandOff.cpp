// The RAW editor hand-off of the main window.
#include "RawHandOff.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QWidget>
#include <string>

#include "LmvImage.h"
#include "QLMVPlatform.h"

namespace {

QString mwTr(const char* text) {
    return QCoreApplication::translate("MainWindow", text);
}

const char* const kAlwaysOpenRawEditor = "AlwaysOpenRawEditor";

}  // namespace

RawHandOff::RawHandOff(Host host, QObject* parent) : QObject(parent), m_host(std::move(host)) {}

void RawHandOff::handleRawFiles(const QStringList& files) {
    QList<SharedImage> kept;
    if (m_host.rawImages) {
        for (const SharedImage& image : m_host.rawImages()) {
            const QString path = image->filePath();
            if (files.contains(path, Qt::CaseSensitive) && m_host.isRaw && m_host.isRaw(path))
                kept.append(image);
        }
    }
    openRawEditorDialog(kept);
}

void RawHandOff::openRawEditorDialog(const QList<SharedImage>& images) {
    if (images.isEmpty() || m_host.separateRawEditor) return;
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
    auto editorRef = std::make_shared<QPointer<QWidget>>();
    QWidget* editor =
        m_host.createEditor(images, current, [images, window, editorRef](const Changes& changes) {
            takeBack(images, changes);
            if (window) window->setEnabled(true);
            // The editor has reported; it goes once its own close handling is over.
            if (*editorRef) (*editorRef)->deleteLater();
        });
    if (!editor) return;
    *editorRef = editor;
    // However the editor goes, the window is usable again.
    if (window)
        connect(editor, &QObject::destroyed, window, [window] { window->setEnabled(true); });
    editor->show();
    if (window) window->setEnabled(false);
}

void RawHandOff::takeBack(const QList<SharedImage>& images, const Changes& changes) {
    for (const SharedImage& image : images) {
        QSharedPointer<LMVRAWParams> raw(new LMVRAWParams);
        const SharedImage developed = changes.value(image);
        const QSharedPointer<LMVRAWParams> source =
            developed ? developed->rawParams() : image->rawParams();
        if (!source) continue;
        *raw = *source;
        // The editor's mark goes: the record develops at full quality again.
        raw->bPreviewQuality = false;
        image->setCorrectionParamsRaw(raw);
    }
}

void RawHandOff::updateRawWidget() {
    const SharedImage image = m_host.currentImage ? m_host.currentImage() : SharedImage();
    if (!image || !m_host.setRawProperties) return;
    bool isRaw = false;
    std::string camera, lens;
    QLMVPlatform* platform = image->platform();
    if (!platform || platform->getImageProperties(&isRaw, &camera, &lens, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr, nullptr) != 0)
        isRaw = false;
    m_host.setRawProperties(isRaw, QString::fromLatin1(camera.c_str()),
                            QString::fromLatin1(lens.c_str()));
}
