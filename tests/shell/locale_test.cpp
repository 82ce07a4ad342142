// The interface language: its own settings domain, the code table and the translators.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFont>
#include <QFontInfo>
#include <QSettings>
#include <QTranslator>
#include <memory>

#include "Environment.h"

namespace {

// Checks how the interface language is stored, read back and turned into translators, and which
// fonts replace the style's families. The locale tests share one key in a settings domain separate
// from the application's default one, and the fixture clears it around each of them. They either
// go through Environment::setLocale() or write the key directly, then compare the stored text with
// what Environment reports. The QSettings object is returned by value although it cannot be
// copied, which works only because the returned temporary is constructed in place.
QSettings localeStore() {
    return QSettings(QStringLiteral("Tolvane"), QStringLiteral("Tolvane Apps Manager"));
}

// The key is removed before and after each test, so none depends on a language left by another
// test or an earlier run. This also deletes a language that the account running the tests had
// stored there.
class LocaleTest : public ::testing::Test {
protected:
    void SetUp() override { localeStore().remove(QStringLiteral("SelectedLocale")); }
    void TearDown() override { localeStore().remove(QStringLiteral("SelectedLocale")); }
    static QVariant stored() { return localeStore().value(QStringLiteral("SelectedLocale")); }
    // Writes the name without setLocale(), so that reading can be tested apart from the code
    // table.
    static void store(const QString& name) {
        localeStore().setValue(QStringLiteral("SelectedLocale"), name);
    }
};

}  // namespace

TEST_F(LocaleTest, NothingStoredGivesTheSystemLocale) {
    EXPECT_EQ(Environment::locale(), QLocale::system());
    // Only the part before the first hyphen counts: "pt-PT" would give "pt".
    EXPECT_EQ(Environment::languageIsoCode(),
              QLocale::system().bcp47Name().split(QLatin1Char('-')).first());
}

TEST_F(LocaleTest, EveryCodeOfTheTableIsStoredInItsOwnDomain) {
    for (const char* code : {"en", "de", "fr", "es", "zh", "ru", "ko", "ja", "nl", "pt"}) {
        Environment::setLocale(QString::fromLatin1(code));
        ASSERT_FALSE(stored().isNull()) << code;
        EXPECT_EQ(Environment::languageIsoCode(), QLatin1String(code));
    }
    // "pt" is the last code of the loop, so its locale is what remains stored. The expected name
    // comes from QLocale, as the full name is stored and not the code passed in.
    EXPECT_EQ(stored().toString(), QLocale(QLocale::Portuguese).bcp47Name());
    EXPECT_FALSE(QSettings().contains(QStringLiteral("SelectedLocale")));
}

TEST_F(LocaleTest, CodesOutsideTheTableStoreNothing) {
    // Serves as a marker: each rejected code must leave "de" in place, neither replacing nor
    // clearing it. "EN" and "Fr" show that the table is case-sensitive, "de-DE" that it takes no
    // regions.
    Environment::setLocale(QStringLiteral("de"));
    for (const char* code : {"EN", "de-DE", "it", "", "Fr"}) {
        Environment::setLocale(QString::fromLatin1(code));
        EXPECT_EQ(stored().toString(), QLatin1String("de")) << code;
    }
}

TEST_F(LocaleTest, ALocaleIsStoredByItsBcp47Name) {
    // The overload for a QLocale does not go through the code table, so a region such as Canada is
    // kept in the store.
    Environment::setLocale(QLocale(QLocale::French, QLocale::Canada));
    EXPECT_EQ(stored().toString(), QLatin1String("fr-CA"));
    EXPECT_EQ(Environment::languageIsoCode(), QLatin1String("fr"));
}

TEST_F(LocaleTest, TranslatorsFollowTheLocaleLookup) {
    store(QStringLiteral("fr-CA"));
    EXPECT_EQ(Environment::languageIsoCode(), QLatin1String("fr"));
    // The translator has no parent, as checked below, so the caller must delete it; the smart
    // pointer does that here. The "fr-CA" locale still finds the French texts.
    std::unique_ptr<QTranslator> french(Environment::loadTranslation(Environment::locale()));
    ASSERT_TRUE(french);
    EXPECT_EQ(french->translate("Environment", "Save Debugging Data"),
              QStringLiteral("Enregistrer les données de débogage"));
    EXPECT_EQ(french->parent(), nullptr);

    // Italian has no file of ours: the texts stay English.
    EXPECT_EQ(Environment::loadTranslation(QLocale(QLocale::Italian)), nullptr);
    // A folder that does not exist gives null instead of an empty translator.
    EXPECT_EQ(Environment::loadTranslation(QLocale(QLocale::German), QStringLiteral("language"),
                                           QStringLiteral("/nonexistent")),
              nullptr);
}

TEST_F(LocaleTest, QtTranslationsComeFromBesideTheExecutable) {
    std::unique_ptr<QTranslator> german(Environment::loadQtTranslation(QLocale(QLocale::German)));
    ASSERT_TRUE(german) << "translations/qt_de.qm beside "
                        << QCoreApplication::applicationDirPath().toStdString();
    // This text belongs to Qt's own context, so it shows that Qt's catalogue was loaded and not
    // the program's.
    EXPECT_EQ(german->translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    // Only the program's languages are shipped.
    EXPECT_EQ(Environment::loadQtTranslation(QLocale(QLocale::Italian)), nullptr);
}

TEST(FontFallbacks, TheStylesFamiliesFallBackToInstalledOnes) {
    Environment::installFontFallbacks();
    // QFont keeps substitute names in lower case, hence the spelling of the expected list.
    for (const char* family : {"SF Pro Text", "SF Pro Display", "SF UI Text"})
        EXPECT_EQ(QFont::substitutes(family).join(','), "open sans,dejavu sans") << family;
    QFont text(QStringLiteral("SF UI Text"));
    // QFontInfo reports the family really used. Either fallback is accepted, but one of them must
    // be installed on the machine.
    const QString resolved = QFontInfo(text).family();
    EXPECT_TRUE(resolved == "Open Sans" || resolved == "DejaVu Sans") << resolved.toStdString();
}
