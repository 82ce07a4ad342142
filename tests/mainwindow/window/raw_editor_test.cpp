// The RAW editor from the window, on a generated DNG with the linked RAW library: Reprocess
// opens it with the window disabled, Open hands the developed record back as one undo step
// without the editor's mark, Escape hands nothing back, and opening RAW files follows the
// open-action setting.
#include <QApplication>
#include <QDoubleSpinBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>

#include "Environment.h"
#include "LMVRawEngine.h"
#include "OpenFileManager.h"
#include "RawEditorWindow.h"
#include "imageread_fixtures.h"
#include "window_support.h"

namespace {

class RawEditorFromWindow : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        Environment::setRawLibHandle(LmvPlatformRawLinkedHandle());
        ASSERT_NE(Environment::rawLibHandle(), nullptr);
        dng = m_dir.filePath(QStringLiteral("shot.dng"));
        ASSERT_TRUE(imageread_fixtures::writeBayerDng(dng.toStdString(), 120, 80));
    }
    void TearDown() override {
        delete editor().data();
        WindowTest::TearDown();
        Environment::setRawLibHandle(nullptr);
    }
    static QPointer<RawEditorWindow> editor() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<RawEditorWindow*>(w)) return found;
        return nullptr;
    }
    // The DNG opened as a user opens it, into a window started without files.
    SharedLmvImage openShown() {
        makeWindow();
        m_window->show();
        m_window->addFiles({dng}, true);
        SharedLmvImage image;
        EXPECT_TRUE(waitFor([&] {
            image = m_window->currentImage();
            return bool(image);
        }));
        EXPECT_TRUE(waitForShown(image));
        return image;
    }
    // Waits for the editor's copy to be developed and connected, edits its exposure and waits
    // for the copy to be developed with it.
    static bool editExposure(RawEditorWindow* e, double ev) {
        if (!waitFor([e] {
                return e->currentImage() && e->currentImage()->loadStatus() == LmvImage::Synced;
            }))
            return false;
        e->findChild<QDoubleSpinBox*>(QStringLiteral("RawExposureDoubleSpinBox"))->setValue(ev);
        const SharedLmvImage copy = e->currentImage();
        return waitFor([copy, ev] { return copy->rawParams()->fExposure == float(ev); });
    }

    QString dng;
};

TEST_F(RawEditorFromWindow, ReprocessOpensTheEditorAndOpenHandsTheRecordBack) {
    QSettings().setValue(QStringLiteral("AlwaysOpenRawEditor"), 1);
    const SharedLmvImage image = openShown();
    ASSERT_TRUE(image);
    EXPECT_TRUE(editor().isNull()) << "opening RAW files directly offers no editor";
    auto* reprocess = m_window->findChild<QPushButton*>(QStringLiteral("reprocessButton"));
    ASSERT_NE(reprocess, nullptr);
    ASSERT_TRUE(waitFor([&] { return !reprocess->isHidden(); }))
        << "a DNG with the editor in the program offers Reprocess";
    const int undoBefore = image->undoStack()->count();

    reprocess->click();
    QPointer<RawEditorWindow> e = editor();
    ASSERT_FALSE(e.isNull());
    EXPECT_TRUE(e->isVisible());
    EXPECT_FALSE(m_window->isEnabled());
    EXPECT_EQ(e->copies().keys(), QList<SharedLmvImage>({image}));
    ASSERT_TRUE(editExposure(e, 0.75));
    e->findChild<QPushButton*>(QStringLiteral("openButton"))->click();

    EXPECT_TRUE(m_window->isEnabled());
    EXPECT_FLOAT_EQ(image->rawParams()->fExposure, 0.75f);
    EXPECT_FALSE(image->rawParams()->bPreviewQuality) << "the editor's mark stays in the editor";
    EXPECT_EQ(image->undoStack()->count(), undoBefore + 1);
    EXPECT_TRUE(waitFor([&] { return e.isNull(); }));
    image->undoStack()->undo();
    EXPECT_FLOAT_EQ(image->rawParams()->fExposure, 0.f);
}

TEST_F(RawEditorFromWindow, OpeningRawFilesFollowsTheOpenActionAndEscapeHandsNothingBack) {
    QSettings().setValue(QStringLiteral("AlwaysOpenRawEditor"), 0);
    const SharedLmvImage image = openShown();
    ASSERT_TRUE(image);
    QPointer<RawEditorWindow> e = editor();
    ASSERT_FALSE(e.isNull()) << "\"Open in Raw Editor\" opens the editor on the opened DNG";
    EXPECT_FALSE(m_window->isEnabled());
    const int undoBefore = image->undoStack()->count();
    ASSERT_TRUE(editExposure(e, -1.0));
    QTest::keyClick(e, Qt::Key_Escape);

    EXPECT_TRUE(m_window->isEnabled());
    EXPECT_FLOAT_EQ(image->rawParams()->fExposure, 0.f);
    EXPECT_EQ(image->undoStack()->count(), undoBefore);
    EXPECT_TRUE(waitFor([&] { return e.isNull(); }));
}

}  // namespace
