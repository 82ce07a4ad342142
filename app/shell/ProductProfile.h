// What sets the two product lines apart, in one record: the environment picks the record of its
// product id when the id is set, and the platforms get it with their setup record.
#ifndef KESTRUM_PRODUCTPROFILE_H
#define KESTRUM_PRODUCTPROFILE_H

#include <cstdint>

// The product line whose defaults and strength rules a layer follows: the other line has
// defaults of its own and keeps the face values out of the global strength.
enum class ProductLine { Kestrum, Sorvel };

struct ProductProfile {
    ProductLine line = ProductLine::Kestrum;

    // Texts that name the other product line ("Open in Sorvel Photo 2", "Making your image
    // SORVEL", the "_Corrected" subfolder).
    bool ownNameTexts = false;
    // The looks are colour grading: panel and strength titles, the look dialogs' texts, the
    // look's contrast and saturation rows, and the look controls follow the looks group switch.
    bool colorGrading = false;
    // The colour panel offers the corrective input look, shows its developer rows and the
    // texts of that line, and has no reset button.
    bool correctiveLook = false;
    // The AI panel is Smart Editing: the automatic skin tone instead of the dark-skin row, no
    // detected scene shown and no root preset asked for.
    bool smartEditing = false;
    // The tone panel shows the white and black points, local contrast and light diffusion in
    // rows 7 and 8 and its texts of that line.
    bool toneWhiteBlackPoint = false;
    // The tone panel warns when automatic exposure is off.
    bool autoExposureWarning = true;
    // The split line and the busy spinner.
    uint32_t splitLineColor = 0xFF3FA9F5;  // 0xAARRGGBB
    uint32_t spinnerColor = 0xFF03C7A7;
    // The largest zoom step: up to it, steps of 2 follow 8.
    float maximumZoom = 8.0f;
    // The mouse wheel zooms without the Control key.
    bool wheelZooms = false;
    // The double view remembers whether it was left stacked or side by side.
    bool remembersViewLayout = false;
    // The open-file bar shows its menu button.
    bool openFilesMenu = false;
    // Saving: the resolution written with the pictures, the suffix of corrected file names,
    // whether a name collision keeps both files by default, and the colour-space choice offered
    // first (an index into the save dialog's list).
    int defaultDpi = 72;
    const char* fileSuffix = "Lumora";
    bool keepBothByDefault = false;
    int colorSpaceChoice = 3;
    // Presets: the black-and-white block in the correction and its group switch, and the
    // element holding the profiles in a preset file.
    bool blackWhiteInPresets = false;
    const char* profilesElement = "profiles";
    // The application name of the settings shared with the other program of the line; null:
    // the program's own settings.
    const char* sharedSettingsApplication = nullptr;

    static const ProductProfile& of(ProductLine line) {
        static const ProductProfile kestrum;
        static const ProductProfile sorvel = [] {
            ProductProfile p;
            p.line = ProductLine::Sorvel;
            p.ownNameTexts = true;
            p.colorGrading = true;
            p.correctiveLook = true;
            p.smartEditing = true;
            p.toneWhiteBlackPoint = true;
            p.autoExposureWarning = false;
            p.splitLineColor = p.spinnerColor = 0xFFE6932E;
            p.maximumZoom = 16.0f;
            p.wheelZooms = true;
            p.remembersViewLayout = true;
            p.openFilesMenu = true;
            p.defaultDpi = 300;
            p.fileSuffix = "Sorvel";
            p.keepBothByDefault = true;
            p.colorSpaceChoice = 5;
            p.blackWhiteInPresets = true;
            p.profilesElement = "sorvelProfiles";
            p.sharedSettingsApplication = "Sorvel Photo 2";
            return p;
        }();
        return line == ProductLine::Sorvel ? sorvel : kestrum;
    }
};

#endif
