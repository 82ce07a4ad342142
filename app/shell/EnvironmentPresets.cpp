// What presets ask of the environment: language, preset file names and locations, scene models.
#include <QLocale>
#include <QSettings>

#include "Environment.h"
#include "SDEngineHolder.h"

std::atomic<bool> Environment::m_hideSubcategoryPresets{true};

namespace {

// The language chosen for the user interface, kept apart from the program's own settings; the
// system locale until one is chosen.
QLocale chosenLocale() {
    QSettings store(QStringLiteral("Tolvane"), QStringLiteral("Tolvane Apps Manager"));
    const QString name = store.value(QStringLiteral("SelectedLocale")).toString();
    return name.isNull() ? QLocale::system() : QLocale(name);
}

}  // namespace

QString Environment::languageIsoCode() {
    const QStringList parts = chosenLocale().bcp47Name().split(QLatin1Char('-'));
    return parts.isEmpty() || parts.first().isEmpty() ? QStringLiteral("en") : parts.first();
}

QString Environment::presetExtension() {
    return QStringLiteral(".preset");
}

QString Environment::presetsLocation() {
    return lumoraSharedLocation() + QStringLiteral("/presets/");
}

bool Environment::hasModelForSDuid(int uid) {
    const SDEngineHolder* holder = m_SDEngineHolder;
    return holder ? holder->hasModelForSDuid(uid) : true;
}
