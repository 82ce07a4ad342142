// Environment: the user interface language, kept in its own settings domain, and the
// translators for it.
#include <QCoreApplication>
#include <QFont>
#include <QSettings>
#include <QTranslator>
#include <QtDebug>

#include "Environment.h"

namespace {

const char kSelectedLocale[] = "SelectedLocale";

// A fresh store on every call: the functions keep no state and run on any thread.
std::unique_ptr<QSettings> localeSettings() {
    return std::make_unique<QSettings>(QStringLiteral("Tolvane"),
                                       QStringLiteral("Tolvane Apps Manager"));
}

struct LanguageCode {
    const char* code;
    QLocale::Language language;
};

const LanguageCode kLanguages[] = {
    {"en", QLocale::English},    {"de", QLocale::German},   {"fr", QLocale::French},
    {"es", QLocale::Spanish},    {"zh", QLocale::Chinese},  {"ru", QLocale::Russian},
    {"ko", QLocale::Korean},     {"ja", QLocale::Japanese}, {"nl", QLocale::Dutch},
    {"pt", QLocale::Portuguese},
};

}  // namespace

// The translations are built into this static library; register them before the first lookup.
static void registerTranslations() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(translations);
        return true;
    }();
    (void)registered;
}

QLocale Environment::locale() {
    const QVariant stored = localeSettings()->value(QLatin1String(kSelectedLocale));
    if (stored.isNull()) return QLocale::system();
    return QLocale(stored.toString());
}

void Environment::setLocale(const QLocale& locale) {
    qDebug() << "setting language to" << locale.bcp47Name();
    localeSettings()->setValue(QLatin1String(kSelectedLocale), locale.bcp47Name());
}

void Environment::setLocale(const QString& code) {
    qDebug() << "setting language for" << code;
    for (const LanguageCode& entry : kLanguages) {
        if (code == QLatin1String(entry.code)) {
            setLocale(QLocale(entry.language, QLocale::AnyCountry));
            return;
        }
    }
    qDebug() << "no localization for" << code;
}

QString Environment::languageIsoCode() {
    const QStringList parts = locale().bcp47Name().split(QLatin1Char('-'), Qt::KeepEmptyParts);
    return parts.isEmpty() ? QStringLiteral("en") : parts.first();
}

QTranslator* Environment::loadTranslation(const QLocale& locale) {
    registerTranslations();
    return loadTranslation(locale, QStringLiteral("language"), QStringLiteral(":/translations"));
}

QTranslator* Environment::loadTranslation(const QLocale& locale, const QString& fileName,
                                          const QString& directory) {
    auto* translator = new QTranslator();
    if (translator->load(locale, fileName, QStringLiteral("_"), directory, QStringLiteral(".qm")))
        return translator;
    delete translator;
    return nullptr;
}

QTranslator* Environment::loadQtTranslation(const QLocale& locale) {
    // "translations/qt_XX.qm" beside the executable. The folder goes with the directory, not
    // the file name: the catalogue names module catalogues that Qt looks up in the directory.
    return loadTranslation(
        locale, QStringLiteral("qt"),
        QCoreApplication::applicationDirPath() + QStringLiteral("/translations"));
}

void Environment::installFontFallbacks() {
    static const bool once = [] {
        QFont::insertSubstitution(QStringLiteral("OpenSans"), QStringLiteral("Open Sans"));
        const QStringList installed{QStringLiteral("Open Sans"), QStringLiteral("DejaVu Sans")};
        for (const char* family : {"SF Pro Text", "SF Pro Display", "SF UI Text"})
            QFont::insertSubstitutions(QString::fromLatin1(family), installed);
        return true;
    }();
    Q_UNUSED(once);
}
