// The registry as the platform uses it.
#include "Environment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <cstring>
#include <string>

#include "ProgramSetup.h"
#include "SDEngineHolder.h"

// The first argument decides how the other two are combined: the pair 270 and 10 gives 4 with one
// value and plain 270 with the other. Two zeros give -4326, so a result can be negative.
TEST(Environment, ClassOfTwoModels) {
    EXPECT_EQ(Environment::classFromTwoModels(3000530, 270, 10), 4);
    EXPECT_EQ(Environment::classFromTwoModels(3000530, 0, 0), -4326);
    EXPECT_EQ(Environment::classFromTwoModels(20211221, 270, 10), 270);
}

TEST(Environment, ProductIdentity) {
    // The registry is shared by the whole process, so this starting state holds only if no earlier
    // test leaves an id set. The test ends by setting null again.
    EXPECT_EQ(Environment::productId(), nullptr);
    EXPECT_EQ(Environment::getLMVProductID(), "unsupported");
    EXPECT_FALSE(Environment::isSorvel());

    std::string caller = "Lumora Kestrum v5";
    Environment::setProductId(caller.c_str());
    const char* stored = Environment::productId();
    // A different address means the registry holds its own text, which must survive the caller's
    // string being rewritten below.
    EXPECT_NE(stored, caller.c_str());
    caller.assign("overwritten by the caller");
    EXPECT_STREQ(Environment::productId(), "Lumora Kestrum v5");
    EXPECT_FALSE(Environment::isSorvel());
    EXPECT_EQ(Environment::productProfile().line, ProductLine::Kestrum);
    for (const char* id : {"Sorvel Photo 2", "Sorvel Photo"}) {
        Environment::setProductId(id);
        EXPECT_TRUE(Environment::isSorvel()) << id;
        // The profile follows the id as it is set.
        EXPECT_EQ(Environment::productProfile().line, ProductLine::Sorvel) << id;
        EXPECT_EQ(Environment::productProfile().defaultDpi, 300) << id;
        // A platform made now gets it with its setup record.
        EXPECT_EQ(platformSetupFromEnvironment().profile.line, ProductLine::Sorvel) << id;
    }
    // Matching is case-sensitive. The id before this one was a Sorvel one, so the check also shows
    // that the profile falls back to Kestrum.
    Environment::setProductId("sorvel photo");
    EXPECT_FALSE(Environment::isSorvel());
    EXPECT_EQ(Environment::productProfile().line, ProductLine::Kestrum);
    // Sorvel is set first so that null has something to undo: the resolution goes from 300 back to
    // 72.
    Environment::setProductId("Sorvel Photo 2");
    Environment::setProductId(nullptr);
    EXPECT_EQ(Environment::productId(), nullptr);
    EXPECT_EQ(Environment::productProfile().line, ProductLine::Kestrum);
    EXPECT_EQ(Environment::productProfile().defaultDpi, 72);
}

TEST(Environment, SceneEnginesComeFromTheHolderOnceOneIsRegistered) {
    // These addresses point at no engine and are only compared, so the registry must hand them
    // back without calling through them.
    ILMVAIEngine* engine = reinterpret_cast<ILMVAIEngine*>(0x1000);
    ILMVAIEngine* skintone = reinterpret_cast<ILMVAIEngine*>(0x2000);
    Environment::setAiEngine(engine);
    Environment::setAiEngineSkintone(skintone);
    EXPECT_EQ(Environment::aiEngine(), engine);
    EXPECT_EQ(Environment::aiEngineSkintone(), skintone);
    EXPECT_EQ(Environment::aiEngineSecondary(), nullptr);

    SDEngineHolder holder(false, QString());  // holds no engines
    Environment::setSDEngineHolder(&holder);
    // A registered holder takes precedence even when it has no engine to offer: the answer is
    // null, not the 0x1000 set above.
    EXPECT_EQ(Environment::aiEngine(), nullptr);
    EXPECT_EQ(Environment::aiEngineSkintone(), nullptr);
    EXPECT_EQ(Environment::aiEngineSecondary(), nullptr);
    // The holder is a local, so it is unregistered before it is destroyed. The made-up pointers
    // are cleared too, or later code could call through them.
    Environment::setSDEngineHolder(nullptr);
    Environment::setAiEngine(nullptr);
    Environment::setAiEngineSkintone(nullptr);
}

TEST(Environment, FixedEnginesAndServicesAreBorrowedPointers) {
    EXPECT_EQ(Environment::aiEngineFacemesh(), nullptr);
    EXPECT_EQ(Environment::processingDelegate(), nullptr);
    EXPECT_EQ(Environment::rawLibHandle(), nullptr);
    ILMVAIEngine* engine = reinterpret_cast<ILMVAIEngine*>(0x3000);
    Environment::setAiEngineSkinsegm(engine);
    EXPECT_EQ(Environment::aiEngineSkinsegm(), engine);
    EXPECT_EQ(Environment::aiEngineAicolor(), nullptr);
    Environment::setAiEngineSkinsegm(nullptr);
    EXPECT_TRUE(Environment::needSkintoneDetection());
    Environment::setNeedSkintoneDetection(false);
    EXPECT_FALSE(Environment::needSkintoneDetection());
    Environment::setNeedSkintoneDetection(true);
    EXPECT_EQ(Environment::lmversion(), 6);
    EXPECT_TRUE(Environment::squareThumbnailsInFilmStrip());
    // The try form returns false at once if a writer holds the lock, instead of hanging the test.
    EXPECT_TRUE(Environment::m_sdEngineReloadLock.tryLockForRead());
    Environment::m_sdEngineReloadLock.unlock();
}

TEST(Environment, DisplayColorSpace) {
    EXPECT_EQ(Environment::displayColorSpace(), QColorSpace(QColorSpace::SRgb));
    const QByteArray p3 = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    ASSERT_FALSE(p3.isEmpty());
    Environment::setDisplayColorSpace(p3.constData(), p3.size());
    EXPECT_EQ(Environment::displayColorSpace(), QColorSpace(QColorSpace::DisplayP3));
    // Tried while Display P3 is set, so keeping the profile can be told from falling back to sRGB,
    // which is what unreadable data does below.
    Environment::setDisplayColorSpace(p3.constData(), 0);  // keeps the current one
    EXPECT_EQ(Environment::displayColorSpace(), QColorSpace(QColorSpace::DisplayP3));
    const char junk[] = "not an ICC profile at all";
    Environment::setDisplayColorSpace(junk, sizeof junk);
    EXPECT_EQ(Environment::displayColorSpace(), QColorSpace(QColorSpace::SRgb));
}

TEST(Environment, Directories) {
    const QString work = Environment::workDirectory();
    EXPECT_FALSE(work.isEmpty());
    EXPECT_TRUE(QFileInfo(work).isDir());
    Environment::setWorkDirectory(QStringLiteral("/tmp/elsewhere"));
    EXPECT_EQ(Environment::workDirectory(), "/tmp/elsewhere");
    Environment::setWorkDirectory(QString());

    Environment::setBinDirectory(QStringLiteral("/opt/kestrum/lib"));
    EXPECT_EQ(Environment::binDirectory(), "/opt/kestrum/lib");
    EXPECT_TRUE(Environment::looksLocation().endsWith("/Lumora Shared/Looks/"));
    // The shared folder is a sibling of the data folder: for /x/data, absolutePath() gives /x and
    // the result is /x/Lumora Shared.
    EXPECT_EQ(Environment::lumoraSharedLocation(),
              QFileInfo(Environment::dataLocation()).absolutePath() + "/Lumora Shared");
}
