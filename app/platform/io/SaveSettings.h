// The batch writer's output options: resizing in sixteen modes, JPEG quality, output colour
// space, sharpening, bit depth and default resolution, and naming and placement of output
// paths. Every new object reads its settings file (for a user, "SaveSettings.xml" in the
// shared folder); the file is only written by save(). Objects are not shared between threads.
#ifndef KESTRUM_SAVESETTINGS_H
#define KESTRUM_SAVESETTINGS_H

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "OutputColorSpace.h"

// Resolution keys of an image's properties (dots per inch) ...
struct ResolutionProperties {
    std::optional<double> dpiWidth;
    std::optional<double> dpiHeight;
};
// ... and of its TIFF dictionary (the resolution unit: 2 inches, 3 centimetres).
struct TiffResolution {
    std::optional<double> xResolution;
    std::optional<double> yResolution;
    std::optional<int> resolutionUnit;
};

class SaveSettings {
public:
    // The defaults, then load() from this file; an empty path: the defaults only, and save()
    // writes nothing.
    explicit SaveSettings(const QString& settingsFile);

    void toDefault();
    void load();
    bool save() const;
    // The per-user settings file in the shared folder; the folder is created when missing.
    static QString pathForDataFile(const QString& folder);
    void makeEqualTo(const SaveSettings& other);

    // Output size of a picture of width x height, truncated to integers.
    std::pair<int, int> getScaledSize(int width, int height) const;
    float getJPEGQuality() const;
    void setJPEGQuality(float quality);
    // The colour space to write: the source's own (iColorSpace above 2 with one given), sRGB,
    // the ProPhoto profile file (sRGB when nothing is at the path; null when the file is not a
    // profile) or Adobe RGB (1998).
    ColorSpaceRef createOutputColorSpace(const ColorSpaceRef& source,
                                         const QString& proPhotoIccPath) const;
    void disableOriginalColorSpace();
    void updateResolutionInDictionary(ResolutionProperties& properties, TiffResolution& tiff) const;

    // Output path for a source path, or an empty text when there is none. The subfolder and the
    // prefix must each be a single path component.
    QString getOutPath(const QString& sourcePath, int counter) const;
    QString getExampleString(const QString& sourcePath) const;
    QString saveLocation() const;
    void setSaveLocation(const QString& folder);
    QStringList getSavedLocations() const;
    void setSavedLocations(const QStringList& locations);

    int iWhereMode() const { return m_iWhereMode; }
    void setIWhereMode(int v) { m_iWhereMode = v; }
    bool bSubfolder() const { return m_bSubfolder; }
    void setBSubfolder(bool v) { m_bSubfolder = v; }
    QString sSubfolder() const { return m_sSubfolder; }
    void setSSubfolder(const QString& v) { m_sSubfolder = v; }
    int iNameTemplate() const { return m_iNameTemplate; }
    void setINameTemplate(int v) { m_iNameTemplate = v; }
    int iOverwriteMode() const { return m_iOverwriteMode; }
    void setIOverwriteMode(int v) { m_iOverwriteMode = v; }
    QString sPrefix() const { return m_sPrefix; }
    void setSPrefix(const QString& v) { m_sPrefix = v; }
    int iFileType() const { return m_iFileType; }
    void setIFileType(int v) { m_iFileType = v; }
    bool bResize() const { return m_bResize; }
    void setBResize(bool v) { m_bResize = v; }
    int iResizeMode() const { return m_iResizeMode; }
    void setIResizeMode(int v) { m_iResizeMode = v; }
    bool bShowDialog() const { return m_bShowDialog; }
    void setBShowDialog(bool v) { m_bShowDialog = v; }
    QString sLastLocations() const { return m_sLastLocations; }
    void setSLastLocations(const QString& v) { m_sLastLocations = v; }
    int iColorSpace() const { return m_iColorSpace; }
    void setIColorSpace(int v) { m_iColorSpace = v; }
    bool bSharpen() const { return m_bSharpen; }
    void setBSharpen(bool v) { m_bSharpen = v; }
    bool bAutoShapren() const { return m_bAutoShapren; }
    void setBAutoShapren(bool v) { m_bAutoShapren = v; }
    int iCustomW() const { return m_iCustomW; }
    void setICustomW(int v) { m_iCustomW = v; }
    int iCustomH() const { return m_iCustomH; }
    void setICustomH(int v) { m_iCustomH = v; }
    int iSharpen() const { return m_iSharpen; }
    void setISharpen(int v) { m_iSharpen = v; }
    int depth() const { return m_depth; }
    void setDepth(int v) { m_depth = v; }
    int iDefaultDPI() const { return m_iDefaultDPI; }
    void setIDefaultDPI(int v) { m_iDefaultDPI = v; }

private:
    void setDefaults();

    QString m_settingsFile;  // empty: none
    int m_iWhereMode = 0;
    bool m_bSubfolder = false;
    QString m_sSubfolder;
    int m_iNameTemplate = 0;
    int m_iOverwriteMode = 0;
    QString m_sPrefix;
    int m_iFileType = 0;
    bool m_bResize = false;
    int m_iResizeMode = 0;
    bool m_bShowDialog = true;
    QString m_sLastLocations;
    QString m_selfFolder;
    bool m_bFixedJpegQuality = false;
    float m_fJpegQiality = 0.0f;
    int m_iColorSpace = 0;
    bool m_bSharpen = false;
    bool m_bAutoShapren = false;
    int m_iCustomW = 0;
    int m_iCustomH = 0;
    int m_iSharpen = 0;
    int m_depth = 0;
    int m_iDefaultDPI = 0;
};

#endif
