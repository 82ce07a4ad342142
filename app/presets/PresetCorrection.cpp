// The "correction" element: layer 0 of a preset's stack as one value element per field, in the
// form of format versions 3 to 6 and of version 2.
#include <QHash>
#include <algorithm>
#include <vector>

#include "Environment.h"
#include "LMVParamTable.h"
#include "ParamFunctions.h"
#include "Preset.h"
#include "PresetValues.h"
#include "QLMVParams.h"

using presetxml::Field;
using presetxml::Kind;

namespace {

const char kGradFilter[] = "bGroupGradfilter";

// One element of the block: a field of LMVParamFields.h with a row.
struct Row {
    Field field;
    bool groupSwitch;
};

// The block in writing order, by the row column of the field list; the graduated-filter switch
// of the stack goes between the preprocessing and quick-correction group switches.
const std::vector<Row>& rows() {
    static const std::vector<Row> inOrder = [] {
        std::vector<Row> rows(lmvXmlRowCount());
        for (const LMVParamField& field : kLMVParamFields) {
            if (field.xmlRow >= 0)
                rows[field.xmlRow] =
                    Row{{field.name, field.xmlKind, field.offset, presetxml::boundFor(field.max)},
                        field.groupSwitch};
        }
        const Row& repeated = *std::find_if(rows.begin(), rows.end(), [](const Row& row) {
            return row.field.key && row.field.offset == kLMVRepeatedXmlRow.offset;
        });
        rows[kLMVRepeatedXmlRow.row] = repeated;
        return rows;
    }();
    return inOrder;
}

const QHash<QString, const Row*>& rowsByKey() {
    static const QHash<QString, const Row*> byKey = [] {
        QHash<QString, const Row*> byKey;
        for (const Row& row : rows()) byKey.insert(QLatin1String(row.field.key), &row);
        return byKey;
    }();
    return byKey;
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
    for (const Row& row : rows()) {
        presetxml::writeField(writer, row.field, &layer);
        if (row.field.offset == offsetof(LMVParams, bGroupPreprocess))
            presetxml::writeBool(writer, kGradFilter, stack->gradFiltersEnabled());
    }
    writeSelectiveColor(stack, writer);
    if (Environment::productProfile().blackWhiteInPresets) writeBlackWhite(stack, writer);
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
        // The aliases read as the fields they stand for.
        if (name == QLatin1String("noiseDetails") && !noiseDetailRead) {
            presetxml::readField(reader, rowsByKey().value(QStringLiteral("noiseDetail"))->field,
                                 &layer);
            continue;
        }
        if (name == QLatin1String("whiteBalanceType") && !tintMethodRead) {
            presetxml::readField(reader, rowsByKey().value(QStringLiteral("tintMethod"))->field,
                                 &layer);
            continue;
        }
        if (name == QLatin1String(kGradFilter)) {
            stack->setGradFiltersEnabled(presetxml::boolFromText(reader.readElementText()));
            groupSwitchRead = true;
            continue;
        }
        const Row* row = rowsByKey().value(name.toString());
        if (row) {
            const size_t offset = row->field.offset;
            if (offset == offsetof(LMVParams, fbSmooth)) {
                const QString text = reader.readElementText();
                if (presetxml::numberInBounds(reader, row->field, text))
                    layer.fbSmooth = presetxml::intFromText(text, 1);
            } else {
                presetxml::readField(reader, row->field, &layer);
            }
            noiseDetailRead |= offset == offsetof(LMVParams, noiseDetail);
            tintMethodRead |= offset == offsetof(LMVParams, tintMethod);
            darkSkinRead |= offset == offsetof(LMVParams, bDarkSkin);
            groupSwitchRead |= row->groupSwitch;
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
