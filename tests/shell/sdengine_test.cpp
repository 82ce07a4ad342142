// The scene-model holder with scripted models of our engine library.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "Environment.h"
#include "SDEngineHolder.h"

namespace {

// A scripted model: its info words and, as its embedded text, its own name.
void writeModel(const QString& path, int kind, int uid, int loaded = 1) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(QStringLiteral("LMVAIMODEL 1\nmodel double\ninfo %1 224 1 0 %2 %3\nembedded\n%4")
                   .arg(kind)
                   .arg(loaded)
                   .arg(uid)
                   .arg(QFileInfo(path).fileName())
                   .toUtf8());
}

QString nameOf(ILMVAIEngine* engine) {
    if (!engine) return QString();
    int32_t size = 0;
    engine->getEmbeddedData(&size, nullptr);
    QByteArray text(size, '\0');
    engine->getEmbeddedData(&size, text.data());
    return QString::fromUtf8(text.constData());
}

class SDEngineHolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_resources.isValid());
        m_presets = Environment::presetsLocation();
        QDir(m_presets).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_presets));
        Environment::setBinDirectory(QStringLiteral(KESTRUM_ENGINE_LIB_DIR));
        Environment::setResourcesDirectory(m_resources.path());
        QSettings().remove(QStringLiteral("lastSdModelUid"));
        Environment::setNeedSkintoneDetection(true);

        writeModel(m_presets + "a.pnn", 4, 5000200);
        writeModel(m_presets + "B.PNN", 4, 3000540);  // capital suffix
        writeModel(m_presets + "face.pnn", 5, 11);    // no scene model
        writeModel(m_presets + "unloaded.pnn", 4, 12, 0);
        writeModel(m_presets + "other.txt", 4, 13);
        ASSERT_TRUE(QDir().mkpath(m_presets + "deeper"));
        writeModel(m_presets + "deeper/d.pnn", 4, 777);  // subfolders are not searched
        const QString r = m_resources.path() + '/';
        writeModel(r + "pro_and_universal_20211221.pnn", 4, 20211221);
        writeModel(r + "x.pnn", 4, 5000200);  // the resources file wins over the presets one
        writeModel(r + "c.pnn", 4, 3000530);
        writeModel(r + "skintone_20211221.pnn", 3, 0);
        writeModel(r + "sd_3000520.pnn", 4, 3000520);
    }
    void TearDown() override {
        Environment::setSDEngineHolder(nullptr);
        QDir(m_presets).removeRecursively();
        QSettings().remove(QStringLiteral("lastSdModelUid"));
    }
    QTemporaryDir m_resources;
    QString m_presets;
};

}  // namespace

TEST_F(SDEngineHolderTest, ScansBothFoldersAndLoadsThePreferredModel) {
    SDEngineHolder holder(true, QString());
    const QMap<int, QString> models = holder.modelPaths();
    EXPECT_EQ(models.keys(), (QList<int>{3000520, 3000530, 3000540, 5000200, 20211221}));
    EXPECT_EQ(QFileInfo(models.value(5000200)).fileName(), "x.pnn");
    EXPECT_EQ(QFileInfo(models.value(3000540)).fileName(), "B.PNN");
    EXPECT_TRUE(holder.hasModelForSDuid(20211221));
    EXPECT_FALSE(holder.hasModelForSDuid(777));
    EXPECT_FALSE(holder.hasModelForSDuid(11));
    // No stored choice: the default model with its skin-tone companion.
    EXPECT_EQ(holder.currentUid(), 20211221);
    EXPECT_EQ(nameOf(holder.primaryEngine()), "pro_and_universal_20211221.pnn");
    EXPECT_EQ(nameOf(holder.skintoneEngine()), "skintone_20211221.pnn");
    EXPECT_EQ(holder.secondaryEngine(), nullptr);
}

TEST_F(SDEngineHolderTest, StoredChoiceAndSwitchesWithCompanions) {
    QSettings().setValue(QStringLiteral("lastSdModelUid"), 5000200);
    SDEngineHolder holder(true, QString());
    Environment::setSDEngineHolder(&holder);
    EXPECT_EQ(holder.currentUid(), 5000200);
    EXPECT_EQ(nameOf(holder.primaryEngine()), "x.pnn");
    EXPECT_EQ(holder.skintoneEngine(), nullptr);  // no skintone_5000200.pnn

    // 3000540 borrows the default model's skin-tone model.
    EXPECT_TRUE(Environment::loadSDEngine(3000540));
    EXPECT_EQ(nameOf(Environment::aiEngine()), "B.PNN");
    EXPECT_EQ(nameOf(Environment::aiEngineSkintone()), "skintone_20211221.pnn");
    // 3000530 also needs its secondary scene model.
    EXPECT_TRUE(Environment::loadSDEngine(3000530));
    EXPECT_EQ(nameOf(Environment::aiEngineSecondary()), "sd_3000520.pnn");
    // A uid without a file keeps everything.
    ILMVAIEngine* before = holder.primaryEngine();
    EXPECT_FALSE(Environment::loadSDEngine(999));
    EXPECT_EQ(holder.primaryEngine(), before);
    EXPECT_EQ(holder.currentUid(), 3000530);
    // 0 stands for the default model but reads as failure.
    EXPECT_FALSE(Environment::loadSDEngine(0));
    EXPECT_EQ(holder.currentUid(), 20211221);
    EXPECT_EQ(nameOf(holder.primaryEngine()), "pro_and_universal_20211221.pnn");
    // The current uid again: the engine stays.
    before = holder.primaryEngine();
    EXPECT_TRUE(Environment::loadSDEngine(20211221));
    EXPECT_EQ(holder.primaryEngine(), before);
}

TEST_F(SDEngineHolderTest, DefaultFileWithoutAMapEntryAndMissingFiles) {
    // The default model only outside the searched folders.
    QFile::remove(m_resources.path() + "/pro_and_universal_20211221.pnn");
    QTemporaryDir extra;
    writeModel(extra.path() + "/pro_and_universal_20211221.pnn", 4, 20211221);
    {
        SDEngineHolder holder(true, QString());
        EXPECT_EQ(holder.currentUid(), 20211221);  // even though nothing was loaded
        EXPECT_EQ(holder.primaryEngine(), nullptr);
        EXPECT_EQ(holder.loadSDEngine(5000200), 5000200);
    }
    SDEngineHolder withExtra(true, extra.path() + "/deeper-none");
    EXPECT_EQ(withExtra.defaultSdModelPath(),
              extra.path() + "/deeper-none/pro_and_universal_20211221.pnn");
}

TEST_F(SDEngineHolderTest, WithoutTheLibraryEverySwitchFails) {
    SDEngineHolder disabled(false, QString());
    EXPECT_EQ(disabled.primaryEngine(), nullptr);
    EXPECT_TRUE(disabled.modelPaths().isEmpty());
    EXPECT_EQ(disabled.loadSDEngine(20211221), -1);
    EXPECT_EQ(disabled.loadSDEngine(5000200), -1);
    EXPECT_TRUE(disabled.hasModelForSDuid(20211221));

    Environment::setBinDirectory(m_resources.path());  // no library there
    SDEngineHolder missing(true, QString());
    EXPECT_EQ(missing.primaryEngine(), nullptr);
    EXPECT_EQ(missing.loadSDEngine(0), -1);
}
