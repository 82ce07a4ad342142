// The main window's preset commands on the current image.
#include "PresetActions.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

#include "LmvImage.h"
#include "MessageBoxDialog.h"
#include "ParamCodeExport.h"
#include "Preset.h"
#include "PresetGroup.h"
#include "PresetManager.h"

namespace {

// Runs the main window's preset commands against whatever image the Host returns at the moment of
// the call, so no image is remembered between commands. Saving and updating both write the image's
// current settings through the preset manager; when the preset written is the image's own base,
// takeBackIntoBase also brings that base up to date. Switching scenes puts a category preset on
// the image without saving anything. Exporting needs no image: it works from the preset passed in,
// and static helpers settle the file name and do the writing.
QString mwTr(const char* text) {
    // The lookup uses the literal context "MainWindow", so a text filed under another context
    // comes back untranslated.
    return QCoreApplication::translate("MainWindow", text);
}

}  // namespace

PresetActions::PresetActions(Host host, QObject* parent)
    : QObject(parent), m_host(std::move(host)) {}

// The copy must come before setPreset, because it reads image->preset(), which setPreset then
// replaces. The base is a shared object changed in place, so every holder of that pointer sees the
// new settings.
void PresetActions::takeBackIntoBase(const SharedLmvImage& image, const SharedPreset& base) {
    base->copyParams(image->preset());
    image->setPreset(base, QString(), PushNew);
    if (m_host.deactivateToolPresets) m_host.deactivateToolPresets();
}

void PresetActions::savePreset() {
    const SharedLmvImage image = m_host.currentImage ? m_host.currentImage() : SharedLmvImage();
    if (!image || !m_host.presetManager || !m_host.savePresetDialog) return;
    const SharedPreset base = image->basePreset();
    // The base only gives the dialog its starting point; what is saved below is image->preset(),
    // the settings as they stand now.
    const SaveAnswer answer =
        m_host.savePresetDialog(base ? base : image->preset(), mwTr("Save preset"));
    if (!answer.accepted) return;

    m_host.presetManager->savePreset(image->preset(), answer.groupName, answer.presetName,
                                     answer.description);
    // Saved under the base preset's own group and name: the base takes the settings back.
    if (base && base->group && base->group->name(QString()) == answer.groupName &&
        base->name(QString()) == answer.presetName)
        takeBackIntoBase(image, base);

    // The stored preset is looked up by the names just saved, and only among custom presets. If it
    // is not there, nothing is activated and the default stays as it was, even when the user
    // ticked that option.
    const SharedPreset found = m_host.presetManager->presetInGroup(
        PresetType::custom, answer.groupName, answer.presetName);
    if (!found) return;
    if (m_host.requestActivatePreset) m_host.requestActivatePreset(found);
    if (answer.setAsDefault && m_host.defaultPresetChanged) m_host.defaultPresetChanged(found);
}

void PresetActions::updatePreset(SharedPreset preset) {
    const SharedLmvImage image = m_host.currentImage ? m_host.currentImage() : SharedLmvImage();
    if (!image || !preset || !preset->group || !m_host.presetManager) return;
    // Confirmation is asked for only when scenes use this preset as their default. A Host without
    // the dialog counts as a refusal, so such a preset is not overwritten silently.
    if (!m_host.presetManager->categoryPresetsForDefaultPreset(preset).isEmpty()) {
        if (!m_host.overwritePresetDialog ||
            !m_host.overwritePresetDialog(preset, mwTr("Update preset")))
            return;
    }
    m_host.presetManager->savePreset(image->preset(), preset->group->name(QString()),
                                     preset->name(QString()), QString());
    // This compares pointers, whereas savePreset compares names: here the caller hands over the
    // preset object itself.
    if (image->basePreset() == preset) takeBackIntoBase(image, preset);
}

void PresetActions::requestRootOrSubcategoryPreset(bool root, int subCategory) {
    const SharedLmvImage image = m_host.currentImage ? m_host.currentImage() : SharedLmvImage();
    if (!image || !m_host.presetManager) return;
    PresetGroup* categories = m_host.presetManager->categoryPresetGroup();
    if (!categories) return;
    SharedPreset candidate = m_host.presetManager->categoryPreset(image->detectedClass().classId);
    const SharedPreset current = image->preset();
    // The detected scene decides the candidate only while the current preset lies outside the
    // category groups; otherwise the switch starts from the current preset, so a scene picked by
    // hand is not replaced by the detected one.
    if (current && current->group && current->group->isCategoryGroup())
        candidate = categories->subCategoryPreset(current, subCategory);
    if (!candidate) return;
    const SharedPreset chosen = root ? categories->rootCategoryPreset(candidate)
                                     : categories->subCategoryPreset(candidate, subCategory);
    image->setPreset(chosen, QString(), PushNew);
}

QString PresetActions::defaultExportPath() {
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) +
           QStringLiteral("/LM_API_param.txt");
}

// The test is case-sensitive: "look.txt" stays as it is, "look" becomes "look.txt" and "look.TXT"
// becomes "look.TXT.txt".
QString PresetActions::exportFileName(const QString& chosen) {
    return chosen.endsWith(QLatin1String(".txt"), Qt::CaseSensitive)
               ? chosen
               : chosen + QStringLiteral(".txt");
}

bool PresetActions::writeApiFile(SharedPreset preset, const QString& fileName) {
    if (!preset) return false;
    QLMVParams* stack = preset->paramsStack();
    if (!stack) return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
    QTextStream out(&file);
    out << getAPIStringV10(stack, false) << '\n'
        << getAPIStringV10(stack, true) << '\n'
        << Qt::endl;
    // Qt::endl above has flushed the stream, so its status covers the whole text. If that status
    // is bad, commit is not called and QSaveFile drops its temporary file.
    return out.status() == QTextStream::Ok && file.commit();
}

void PresetActions::onExportToAPI(SharedPreset preset) {
    const QString chosen =
        QFileDialog::getSaveFileName(m_host.window, mwTr("Export API Parameters To"),
                                     defaultExportPath(), QStringLiteral("*.txt"));
    // A cancelled file dialog returns a null string, and then no message appears.
    if (chosen.isNull()) return;
    const QString fileName = exportFileName(chosen);
    const QString shown = QFileInfo(fileName).fileName();
    // A null preset or one without a parameter stack also ends in the failure message, since
    // writeApiFile returns false for both.
    const QString message = writeApiFile(preset, fileName)
                                ? mwTr("API parameters successfully exported to:\n%1").arg(shown)
                                : mwTr("Failed to export API to:\n%1").arg(shown);
    MessageBoxDialog box(mwTr("Export to SDK"), message, {{MessageBoxDialog::Ok, mwTr("OK")}},
                         m_host.window);
    box.exec();
}
