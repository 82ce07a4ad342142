// The "correction" element: layer 0 of a preset's stack as one value element per field, in the
// form of format versions 3 to 6 and of version 2.
#include <QHash>
#include <iterator>

#include "Environment.h"
#include "ParamFunctions.h"
#include "Preset.h"
#include "PresetValues.h"
#include "QLMVParams.h"

using presetxml::Field;
using presetxml::Kind;

namespace {

// Where a row of the block is read.
enum class Reader {
    Block,   // by the block itself
    MakeUp,  // by the make-up section reader
    Group,   // by the block; a group switch
};

struct Row {
    Field field;
    Reader reader;
};

#define ROW(kind, name)                      \
    Row {                                    \
        LMV_FIELD(kind, name), Reader::Block \
    }
#define MAKEUP_ROW(kind, name)                \
    Row {                                     \
        LMV_FIELD(kind, name), Reader::MakeUp \
    }
#define GROUP_ROW(name)                         \
    Row {                                       \
        LMV_FIELD(Boolean, name), Reader::Group \
    }

const char kGradFilter[] = "bGroupGradfilter";

// The block in writing order; the graduated-filter switch of the stack goes between the
// preprocessing and quick-correction group switches.
const Row kRows[] = {
    ROW(Boolean, tintOn),
    ROW(Percent, tintScale),
    ROW(Boolean, TCCOn),
    ROW(Integer, TCC),
    ROW(Boolean, exposureOn),
    ROW(Boolean, ASSOn),
    ROW(Integer, aggressive),
    ROW(Integer, governor),
    ROW(Integer, MinStrength),
    ROW(Boolean, contrastOn),
    ROW(Integer, strength),
    ROW(Percent, contrast),
    ROW(Boolean, sharpenOn),
    ROW(Decimal, shrp_scal_1),
    ROW(Boolean, skinToneCorrectionOn),
    ROW(Decimal, skinToneScale),
    ROW(Boolean, DCFOn),
    ROW(Integer, DCF),
    ROW(Boolean, noiseRemovalOn),
    ROW(Integer, presetNumber),
    ROW(Integer, noiseStrength),
    ROW(Integer, noiseDetail),
    ROW(Integer, tintMethod),
    ROW(Integer, contrastMode),
    ROW(Boolean, skinDepthOn),
    ROW(Integer, skinDepth),
    ROW(Integer, skinDepthBias),
    ROW(Boolean, fbSmoothOn),
    ROW(Integer, fbSmooth),
    ROW(IndexFrom1, fbSmoothMode),
    ROW(Boolean, fbEyeEnlargeOn),
    ROW(Integer, fbEyeEnlarge),
    ROW(Boolean, fbEyeEnhanceOn),
    ROW(Integer, fbEyeEnhance),
    ROW(Boolean, fbTeethOn),
    ROW(Integer, fbTeeth),
    ROW(Boolean, bComplexionAdjustment),
    ROW(Integer, lmOpacity),
    ROW(Boolean, fbEyeCirclesOn),
    ROW(Integer, fbEyeCircles),
    ROW(Boolean, fbCatchlightOn),
    ROW(Integer, fbCatchlight),
    ROW(Boolean, fbFaceSlimOn),
    ROW(Integer, fbFaceSlim),
    ROW(Boolean, fbBlemishOn),
    ROW(Integer, fbBlemish),
    ROW(Boolean, fbDeflashOn),
    ROW(Integer, fbDeflash),
    ROW(Integer, fbCatchlightMode),
    ROW(Boolean, fbDepthVolumeOn),
    ROW(Integer, fbDepthVolume),
    ROW(Integer, iDynamicRangeMode),
    ROW(Integer, fbEyeCircles),
    MAKEUP_ROW(Boolean, fbSkinToningOn),
    MAKEUP_ROW(Integer, fbSkinToning),
    MAKEUP_ROW(IndexFrom1, fbSkinToningMode),
    MAKEUP_ROW(IndexFrom1, fbSkinToningType),
    ROW(IndexFrom1, fbSmoothType),
    ROW(Boolean, fbLipSharpOn),
    ROW(Integer, fbLipSharp),
    ROW(IndexFrom1, fbLipSharpType),
    MAKEUP_ROW(Boolean, fbBlushOn),
    MAKEUP_ROW(Integer, fbBlush),
    ROW(Boolean, lightDiffusionOn),
    ROW(Integer, iBlackEnhance),
    ROW(Integer, iHighlightPreservation),
    ROW(Boolean, bHighlightPreservation),
    ROW(Guid, inLUT),
    ROW(Boolean, binLUT),
    ROW(Guid, outLUT),
    ROW(Boolean, boutLUT),
    ROW(Integer, iOutLUTstrength),
    ROW(Integer, iInLUTstrength),
    ROW(Boolean, bFAE),
    ROW(Boolean, bPreprocessEV),
    ROW(Integer, iPreprocessEV),
    ROW(Boolean, bNeutralDensity),
    ROW(Integer, iNeutralDensity),
    ROW(Boolean, bBuiltinOutLutVibrancy),
    ROW(Integer, iBuiltinOutLutVibrancy),
    ROW(Boolean, bBuiltinInLutSky),
    ROW(Guid, guidBuiltinInlutSky),
    ROW(Integer, iBuiltinInLutSky),
    ROW(Boolean, bBuiltinInLutFoliage),
    ROW(Guid, guidBuiltinInlutFoliageGreen),
    ROW(Integer, iBuiltinInLutFoliageGreen),
    ROW(Guid, guidBuiltinInlutFoliageBrown),
    ROW(Integer, iBuiltinInLutFoliageBrown),
    ROW(Integer, iLightDiffusion),
    ROW(Integer, iFidelity),
    ROW(Integer, iDeltaR),
    ROW(Integer, iDeltaG),
    ROW(Integer, iDeltaB),
    ROW(Integer, iFinishPositiveContrast),
    ROW(Boolean, bFinishPositiveContrast),
    ROW(Integer, iLocalContrast),
    ROW(Boolean, bLocalContrast),
    ROW(Integer, iDynamic),
    ROW(Boolean, bDynamic),
    ROW(Integer, iDynamicWB),
    ROW(Integer, iDarkSkin),
    ROW(Boolean, bDarkSkin),
    ROW(Integer, iOutLUTcontrast),
    ROW(Integer, iOutLUTsaturation),
    ROW(Decimal, fSharpenRadius),
    ROW(Integer, iSharpenThreshold),
    ROW(Integer, iToneWhitePoint),
    ROW(Integer, iToneBlackPoint),
    ROW(Boolean, bToneWhitePoint),
    ROW(Boolean, bToneBlackPoint),
    ROW(Boolean, dp2_bEnable),
    ROW(Boolean, dp2_bAuto),
    ROW(Integer, dp2_iDensity),
    ROW(Integer, dp2_iDeltaR),
    ROW(Integer, dp2_iDeltaG),
    ROW(Integer, dp2_iDeltaB),
    ROW(Integer, dp2_iContrast),
    ROW(Integer, dp2_iSaturation),
    ROW(Integer, dp2_mode),
    ROW(Decimal, dp2_fGamma),
    ROW(Integer, iPortraitLight),
    ROW(Integer, iPortraitLightDepth),
    ROW(Integer, iPortraitLightFeather),
    ROW(Boolean, bPortraitLight),
    ROW(Integer, bgm_iBG),
    ROW(Integer, bgm_iFG),
    ROW(Integer, bgm_iTolerance),
    ROW(Integer, bgm_iExposure),
    GROUP_ROW(bGroupTone),
    GROUP_ROW(bGroupColor),
    GROUP_ROW(bGroupDetails),
    GROUP_ROW(bGroupFace),
    GROUP_ROW(bGroupEyes),
    GROUP_ROW(bGroupSkin),
    GROUP_ROW(bGroupMakeup),
    GROUP_ROW(bGroupLooks),
    GROUP_ROW(bGroupPreprocess),
    // the graduated-filter switch is written here
    GROUP_ROW(bGroupQuickCorrect),
    GROUP_ROW(bGroupSkintone),
    ROW(Boolean, bSkintone),
    ROW(Integer, iSkintoneType),
    ROW(Integer, iSkintoneStrengthLut),
    ROW(Integer, iSkintoneStrengthExposure),
    ROW(Integer, iSkintoneAutoStrength),
    ROW(Boolean, bSkintoneAuto),
};
static_assert(std::size(kRows) == 145, "the block has 146 rows with the graduated-filter switch");

// The last occurrence of a key in the table wins, which for the doubled "fbEyeCircles" is the
// same field.
const QHash<QString, const Row*>& rowsByKey() {
    static const QHash<QString, const Row*> rows = [] {
        QHash<QString, const Row*> byKey;
        for (const Row& row : kRows) byKey.insert(QLatin1String(row.field.key), &row);
        return byKey;
    }();
    return rows;
}

// The eleven group switches from the corrections that are on, for blocks without any.
void computeGroupSwitches(LMVParams& p) {
    p.bGroupTone = groupIsOn("Tone", &p);
    p.bGroupColor = groupIsOn("Color", &p);
    p.bGroupDetails = groupIsOn("Details", &p);
    p.bGroupFace = groupIsOn("Face", &p);
    p.bGroupEyes = groupIsOn("Eyes", &p);
    p.bGroupSkin = groupIsOn("Skin", &p);
    p.bGroupMakeup = groupIsOn("Makeup", &p);
    p.bGroupLooks = groupIsOn("Looks", &p);
    p.bGroupPreprocess = groupIsOn("Preprocess", &p);
    p.bGroupQuickCorrect = groupIsOn("QuickCorrect", &p);
    p.bGroupSkintone = groupIsOn("Skintone", &p);
}

}  // namespace

void Preset::writeCorrection(QXmlStreamWriter& writer) const {
    const QLMVParams* stack = paramsStack();
    const LMVParams& layer = stack->params[0];
    writer.writeStartElement(QStringLiteral("correction"));
    for (const Row& row : kRows) {
        presetxml::writeField(writer, row.field, &layer);
        if (row.field.offset == offsetof(LMVParams, bGroupPreprocess))
            presetxml::writeBool(writer, kGradFilter, stack->gradFiltersEnabled());
    }
    writeSelectiveColor(stack, writer);
    if (Environment::isSorvel()) writeBlackWhite(stack, writer);
    writeMakeUp(stack, writer);
    writer.writeEndElement();
}

void Preset::readCorrection(QXmlStreamReader& reader) {
    QLMVParams* stack = paramsStack();
    LMVParams& layer = stack->params[0];
    bool noiseDetailRead = false;
    bool tintMethodRead = false;
    bool groupSwitchRead = false;
    bool darkSkinRead = false;
    while (reader.readNextStartElement()) {
        const QStringRef name = reader.name();
        if (name == QLatin1String("noiseDetails") && !noiseDetailRead) {
            layer.noiseDetail = presetxml::intFromText(reader.readElementText());
            continue;
        }
        if (name == QLatin1String("whiteBalanceType") && !tintMethodRead) {
            layer.tintMethod = presetxml::intFromText(reader.readElementText());
            continue;
        }
        if (name == QLatin1String(kGradFilter)) {
            stack->setGradFiltersEnabled(presetxml::boolFromText(reader.readElementText()));
            groupSwitchRead = true;
            continue;
        }
        const Row* row = rowsByKey().value(name.toString());
        if (row && row->reader != Reader::MakeUp) {
            const size_t offset = row->field.offset;
            if (offset == offsetof(LMVParams, fbSmooth))
                layer.fbSmooth = presetxml::intFromText(reader.readElementText(), 1);
            else
                presetxml::readField(reader, row->field, &layer);
            noiseDetailRead |= offset == offsetof(LMVParams, noiseDetail);
            tintMethodRead |= offset == offsetof(LMVParams, tintMethod);
            darkSkinRead |= offset == offsetof(LMVParams, bDarkSkin);
            groupSwitchRead |= row->reader == Reader::Group;
            continue;
        }
        if (readSelectiveColor(stack, reader) || readBlackWhite(stack, reader) ||
            readMakeUp(stack, reader))
            continue;
        reader.skipCurrentElement();
    }
    if (!groupSwitchRead) computeGroupSwitches(layer);
    if (!darkSkinRead) layer.bDarkSkin = layer.iDarkSkin > 0;
}

void Preset::writeCorrectionVersion2(QXmlStreamWriter& writer) const {
    using presetxml::writeBool;
    using presetxml::writeDecimal;
    using presetxml::writeIndexFrom1;
    using presetxml::writeInt;
    using presetxml::writePercent;
    const LMVParams& p = paramsStack()->params[0];
    writer.writeStartElement(QStringLiteral("correction"));
    writeBool(writer, "tintOn", p.tintOn && p.bGroupColor);
    writePercent(writer, "tintScale", std::min(p.tintScale, 1.0f));
    writeBool(writer, "TCCOn", p.TCCOn && p.bGroupColor);
    writeInt(writer, "TCC", p.TCC);
    writeBool(writer, "exposureOn", p.exposureOn && p.bGroupTone);
    writeBool(writer, "ASSOn", p.ASSOn);
    writeInt(writer, "aggressive", p.aggressive);
    writeInt(writer, "governor", p.governor);
    writeBool(writer, "contrastOn", p.contrastOn && p.bGroupTone);
    writeInt(writer, "strength", p.strength);
    writePercent(writer, "contrast", p.contrast);
    writeBool(writer, "sharpenOn", p.sharpenOn && p.bGroupDetails);
    writeDecimal(writer, "shrp_scal_1", p.shrp_scal_1);
    writeBool(writer, "skinToneCorrectionOn", p.skinToneCorrectionOn && p.bGroupSkin);
    writeDecimal(writer, "skinToneScale", p.skinToneScale);
    writeBool(writer, "DCFOn", p.DCFOn && p.bGroupColor);
    writeInt(writer, "DCF", p.DCF);
    writeDecimal(writer, "DCFLevel", static_cast<float>(p.iFidelity) / 100.0f);
    writeBool(writer, "noiseRemovalOn", p.noiseRemovalOn && p.bGroupDetails);
    writeInt(writer, "presetNumber", p.presetNumber);
    writeInt(writer, "noiseStrength", p.noiseStrength);
    writeInt(writer, "noiseDetail", p.noiseDetail);
    writeInt(writer, "tintMethod", p.tintMethod);
    writeInt(writer, "contrastMode", p.contrastMode);
    writeBool(writer, "skinDepthOn", p.skinDepthOn && p.bGroupTone);
    writeInt(writer, "skinDepth", p.skinDepth);
    writeInt(writer, "skinDepthBias", p.skinDepthBias);
    writeBool(writer, "fbSmoothOn", p.fbSmoothOn && p.bGroupSkin);
    writeInt(writer, "fbSmooth", p.fbSmooth);
    writeIndexFrom1(writer, "fbSmoothMode", p.fbSmoothMode);
    writeBool(writer, "fbEyeEnlargeOn", p.fbEyeEnlargeOn && p.bGroupEyes);
    writeInt(writer, "fbEyeEnlarge", p.fbEyeEnlarge);
    writeBool(writer, "fbEyeEnhanceOn", p.fbEyeEnhanceOn && p.bGroupEyes);
    writeInt(writer, "fbEyeEnhance", p.fbEyeEnhance);
    writeBool(writer, "fbTeethOn", p.fbTeethOn && p.bGroupFace);
    writeInt(writer, "fbTeeth", p.fbTeeth);
    writeBool(writer, "bComplexionAdjustment", p.bComplexionAdjustment);
    writeInt(writer, "lmOpacity", p.lmOpacity);
    writeBool(writer, "fbEyeCirclesOn", p.fbEyeCirclesOn && p.bGroupEyes);
    writeInt(writer, "fbEyeCircles", p.fbEyeCircles);
    writeBool(writer, "fbCatchlightOn", p.fbCatchlightOn && p.bGroupEyes);
    writeInt(writer, "fbCatchlight", p.fbCatchlight);
    writeInt(writer, "fbCatchlightMode", p.fbCatchlightMode);
    writeBool(writer, "fbFaceSlimOn", p.fbFaceSlimOn && p.bGroupFace);
    writeInt(writer, "fbFaceSlim", p.fbFaceSlim);
    writeBool(writer, "fbBlemishOn", p.fbBlemishOn && p.bGroupSkin);
    writeInt(writer, "fbBlemish", p.fbBlemish);
    writeBool(writer, "fbDeflashOn", p.fbDeflashOn && p.bGroupSkin);
    writeInt(writer, "fbDeflash", p.fbDeflash);
    writeInt(writer, "iDynamicRangeMode", p.iDynamicRangeMode);
    writeIndexFrom1(writer, "fbSmoothType", p.fbSmoothType);
    writeBool(writer, "fbLipSharpOn", p.fbLipSharpOn && p.bGroupFace);
    writeInt(writer, "fbLipSharp", p.fbLipSharp);
    writeIndexFrom1(writer, "fbLipSharpType", p.fbLipSharpType);
    writeBool(writer, "lightDiffusionOn", p.lightDiffusionOn && p.bGroupTone);
    writeDecimal(writer, "lightDiffusionLevel", static_cast<float>(p.iLightDiffusion) / 100.0f);
    writeInt(writer, "blackEnhance", p.iBlackEnhance);
    writeInt(writer, "iHighlightPreservation", p.iHighlightPreservation);
    writeBool(writer, "bHighlightPreservation", p.bHighlightPreservation);
    writeBool(writer, "FAEOn", p.bFAE);
    writer.writeEndElement();
}
