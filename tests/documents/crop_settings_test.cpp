/*
 * Checks the XML form of the crop record, its equality and its conversion to LMV settings. Records
 * are written with a stream writer and read back through one helper, which also takes hand-made
 * fragments to test the reading rules. Each test builds its own records, so they share no state.
 */
#include <gtest/gtest.h>

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "CropSettings.h"

namespace {

// The reader must stand on the root element before fromXml takes over.
CropSettings readCrop(const QString& xml) {
    QXmlStreamReader reader(xml);
    reader.readNextStartElement();
    return CropSettings::fromXml(reader);
}

TEST(CropRecord, DefaultXmlAndItsReadBack) {
    QString xml;
    QXmlStreamWriter writer(&xml);
    CropSettings().toXml(writer);
    EXPECT_TRUE(xml.contains("<flipX>false</flipX>"));
    EXPECT_TRUE(xml.contains("<cropRect>0|0|1|1</cropRect>"));
    EXPECT_TRUE(xml.contains("<headSize>3</headSize>"));
    EXPECT_TRUE(xml.contains("<uiAR>12</uiAR>"));
    EXPECT_TRUE(xml.endsWith("<type>0</type></head_crop_properties></crop>"));
    EXPECT_EQ(readCrop(xml), CropSettings());
    EXPECT_EQ(readCrop("<crop/>"), CropSettings());
}

TEST(CropRecord, ReadingRules) {
    // Three parts instead of four void the whole rectangle, which is then zero and not the default
    // full frame; an empty part counts as 0 on its own.
    EXPECT_EQ(readCrop("<crop><cropRect>0.1|0.2|0.5</cropRect></crop>").cropRect,
              QRectF(0, 0, 0, 0));
    EXPECT_EQ(readCrop("<crop><cropRect>0.1||0.5|0.5</cropRect></crop>").cropRect,
              QRectF(0.1, 0, 0.5, 0.5));
    EXPECT_FALSE(readCrop("<crop><flipX>True</flipX></crop>").flipX);
    EXPECT_FALSE(readCrop("<crop><flipX>1</flipX></crop>").flipX);
    EXPECT_TRUE(readCrop("<crop><unknown><a/></unknown><flipY>true</flipY></crop>").flipY);
}

TEST(CropRecord, ComparisonIgnoresTheUiFieldsAndHeadCropWhileOff) {
    CropSettings a, b;
    b.headCropProperties.uiAR = 3;
    b.headCropProperties.cropIsSet = true;
    b.headCropProperties.headSize = 9;
    EXPECT_EQ(a, b);
    a.useAHC = b.useAHC = true;
    EXPECT_NE(a, b);
    // With useAHC on, headSize 9 against 3 made the records differ; back at 3 they match, although
    // uiAR and cropIsSet still differ.
    b.headCropProperties.headSize = 3;
    b.headCropProperties.widthRatio = 8;
    b.headCropProperties.heightRatio = 10;
    EXPECT_EQ(a, b);
    CropSettings third;
    // One third is written as 0.333333, and equality has no tolerance for the lost digits.
    third.cropRect = QRectF(0, 0, 1.0 / 3, 1);
    QString xml;
    QXmlStreamWriter writer(&xml);
    third.toXml(writer);
    EXPECT_NE(readCrop(xml), third) << "written with six digits";
}

TEST(CropRecord, ConversionTurnsBackAndClips) {
    CropSettings turned;
    // The left half has its centre at (0.25, 0.5). Turned back, that becomes (0.5, 0.75), and
    // width and height swap.
    turned.rotation = 90;
    turned.cropRect = QRectF(0, 0, 0.5, 1);
    LMVCropSettings t = turned.toLMVSettings();
    EXPECT_NEAR(t.crop_center_x, 0.5f, 1e-6);
    EXPECT_NEAR(t.crop_center_y, 0.75f, 1e-6);
    EXPECT_NEAR(t.crop_w, 1.0f, 1e-6);
    EXPECT_NEAR(t.crop_h, 0.5f, 1e-6);
    EXPECT_EQ(t.crop_alpha, 90.0f);
    CropSettings outside;
    // The rectangle reaches 1.5 and is cut at 1, leaving width 0.5 around 0.75.
    outside.cropRect = QRectF(0.5, 0.5, 1, 1);
    LMVCropSettings o = outside.toLMVSettings();
    EXPECT_NEAR(o.crop_center_x, 0.75f, 1e-6);
    EXPECT_NEAR(o.crop_w, 0.5f, 1e-6);
}

}  // namespace
