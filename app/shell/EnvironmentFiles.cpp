// Environment: the host editor lookup, showing a file in the file manager, help resource files,
// the debugging archive and the start-up copies of presets and looks.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QUrl>
#include <QtDebug>
#include <cstdio>

#include "Environment.h"
#include "FileUtils.h"
#include "QFileChecks.h"

namespace {

// The largest run of digits in a name, 0 when there is none.
int largestNumberIn(const QString& name) {
    int largest = 0;
    QRegularExpressionMatchIterator runs =
        QRegularExpression(QStringLiteral("[0-9]+")).globalMatch(name);
    while (runs.hasNext()) largest = qMax(largest, runs.next().captured(0).toInt());
    return largest;
}

bool isApplicationBundle(const QString& path) {
    const QFileInfo info(path);
    return info.isDir() && info.suffix() == QLatin1String("app");
}

struct EditorCandidate {
    QString path;
    int version = -1;

    void offer(const QString& candidate, int candidateVersion) {
        if (candidateVersion > version && isApplicationBundle(candidate)) {
            path = candidate;
            version = candidateVersion;
        }
    }
};

// Entries of a folder without hidden ones ("." names).
QFileInfoList visibleEntries(const QString& folder, QDir::Filters kinds) {
    return QDir(folder).entryInfoList(kinds | QDir::NoDotAndDotDot);
}

const char kLegacyLooksCopied[] = "legacyLooksCopied";

}  // namespace

QString Environment::getPhotoshopPath() {
    return getPhotoshopPath(QDir::homePath() + QStringLiteral("/Library/Preferences"),
                            QStringLiteral("/Applications"));
}

QString Environment::getPhotoshopPath(const QString& preferencesDirectory,
                                      const QString& applicationsDirectory) {
    EditorCandidate best;
    for (const QFileInfo& file : QDir(preferencesDirectory).entryInfoList(QDir::Files)) {
        const QStringList parts = file.fileName().split(QLatin1Char(' '));
        if (parts.size() < 3 || parts.last() != QLatin1String("Paths") ||
            parts[0] + QLatin1Char(' ') + parts[1] != QLatin1String("Adobe Photoshop"))
            continue;
        QFile contents(file.absoluteFilePath());
        if (!openRegularFile(contents)) continue;
        QString text = QString::fromUtf8(contents.readAll());
        const int slash = text.indexOf(QLatin1Char('/'));
        if (slash > 0) text = text.mid(slash);
        const int nul = text.indexOf(QChar(0));
        if (nul >= 0) text.truncate(nul);
        const QString bundle =
            QStringList(parts.mid(0, parts.size() - 1)).join(QLatin1Char(' ')).trimmed() +
            QStringLiteral(".app");
        best.offer(text + bundle, largestNumberIn(file.fileName()));
    }
    for (const QFileInfo& folder :
         QDir(applicationsDirectory).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!folder.fileName().startsWith(QLatin1String("Adobe Photoshop"), Qt::CaseSensitive))
            continue;
        const QString path = folder.absoluteFilePath();
        best.offer(path + QLatin1Char('/') + folder.fileName() + QStringLiteral(".app"),
                   largestNumberIn(folder.fileName()));
    }
    return best.path;
}

void Environment::revealFileInNativeFileManager(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty()) return;
    // The desktop's file manager shows the item itself; the path travels as a URL argument.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(canonical).toString(QUrl::FullyEncoded)}
             << QString();
        const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
        if (reply.type() == QDBusMessage::ReplyMessage) return;
    }
    QProcess::startDetached(QStringLiteral("xdg-open"), {QFileInfo(canonical).absolutePath()});
}

std::pair<int, QFileInfo> Environment::findHelpFile(const QString& name) {
    const QDir folder(productHelpLocation(name));
    const QFileInfoList files =
        folder.entryInfoList({QStringLiteral("*.rcc")}, QDir::Files, QDir::Time | QDir::Reversed);
    std::pair<int, QFileInfo> best{0, QFileInfo()};
    for (const QFileInfo& file : files) {
        bool ok = false;
        const int number = file.baseName().toInt(&ok);
        if (ok && number > best.first) best = {number, file};
    }
    return best;
}

void Environment::copyLegacyPresetsIfNecessary() {
    if (!visibleEntries(presetsLocation(), QDir::Files).isEmpty()) return;
    const QString legacy = legacyPresetsLocation();
    if (QFileInfo(legacy).isDir()) FileUtils::copyDirContents(legacy, presetsLocation());
}

void Environment::copyLegacyLooksIfNecessary() {
    const QString legacy = legacyLooksLocation();
    QSettings settings;
    if (settings.value(QLatin1String(kLegacyLooksCopied), false).toBool() ||
        !QFileInfo(legacy).isDir())
        return;
    // Once only, so that looks the user deleted stay deleted.
    FileUtils::copyDir(legacy, lumoraSharedLocation(false), false, false);
    settings.setValue(QLatin1String(kLegacyLooksCopied), true);
}

void Environment::copyBundledLooksIfNecessary() {
    const QString looks = looksLocation();
    if (!visibleEntries(looks, QDir::Files | QDir::Dirs).isEmpty()) return;
    const QString source = binDirectory() + QStringLiteral("/Looks");
    if (!QFileInfo::exists(source)) {
        qWarning() << "Bundled Looks directory not found at" << source;
        return;
    }
    if (FileUtils::copyDirContents(source, looks))
        qInfo() << "Copied bundled Looks from" << source << "to" << looks;
    else
        qWarning() << "Failed to copy bundled Looks from" << source << "to" << looks;
}

bool Environment::writeSystemInformationFile() {
    QFile file(lumoraSharedLocation(false) + QStringLiteral("/km_info.txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return false;
    QTextStream out(&file);
    out << "Version: " << QCoreApplication::applicationVersion() << "\n\n";
    out << "OS: " << QSysInfo::prettyProductName() << "\n";
    out << "Kernel: " << QSysInfo::kernelType() << " " << QSysInfo::kernelVersion() << "\n";
    out << "CPU Architecture: " << QSysInfo::currentCpuArchitecture() << "\n";
    out << "CPU Logical Cores: " << QThread::idealThreadCount() << "\n\n";
    int screenCount = 0;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        screenCount = QGuiApplication::screens().size();
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            out << "Screen Resolution: " << screen->size().width() << "x" << screen->size().height()
                << "\n";
            out << "Physical DPI: " << screen->physicalDotsPerInch() << "\n";
            out << "Logical DPI: " << screen->logicalDotsPerInch() << "\n";
            out << "Device Pixel Ratio: " << screen->devicePixelRatio() << "\n";
            out << "Refresh Rate: " << screen->refreshRate() << " Hz\n";
        }
    }
    out << "Screen Count: " << screenCount << "\n\n";
    out << "Qt Version: " << qVersion() << "\n";
    out << "Build ABI: " << QSysInfo::buildAbi() << "\n";
    out.flush();
    return file.error() == QFileDevice::NoError;
}

Environment::DebuggingArchiveResult Environment::writeDebuggingArchive(const QString& archivePath) {
    const QString source = lumoraLocation();
    // Without an organisation folder the parent would be the whole shared data folder.
    const QString dataRoot = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (QDir::cleanPath(source) == QDir::cleanPath(dataRoot))
        return DebuggingArchiveResult::RefusedDataRoot;

    QTemporaryDir copyFolder;
    if (!copyFolder.isValid()) {
        qWarning() << "Failed to create a temporary directory";
        return DebuggingArchiveResult::Failed;
    }
    FileUtils::copyDir(source, copyFolder.path(), false, true);

    // Packed beside the target and moved over it whole, so the target is complete or untouched.
    const QFileInfo target(archivePath);
    QTemporaryDir staging(target.absolutePath() + QStringLiteral("/.debugging_data-XXXXXX"));
    if (!staging.isValid()) return DebuggingArchiveResult::Failed;
    const QString packed = staging.path() + QStringLiteral("/archive.zip");
    if (!FileUtils::zip(copyFolder.path(), packed)) return DebuggingArchiveResult::Failed;
    if (std::rename(QFile::encodeName(packed).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return DebuggingArchiveResult::Failed;
    return DebuggingArchiveResult::Saved;
}

// ---- locations and files for the other editions

Q_LOGGING_CATEGORY(CoreLibrary, "core.lib")

QString Environment::productResourceLocation(const QString& name) {
    const QString path =
        QFileInfo(genericCacheLocation() + QLatin1Char('/') + QCoreApplication::organizationName() +
                  QStringLiteral("/resources/") + name)
            .absoluteFilePath();
    if (!QFileInfo::exists(path)) QDir().mkpath(path);
    return path;
}

QString Environment::pendingUploadsLocation() {
    return lumoraSharedLocation(false) + QStringLiteral("/PendingUploads/");
}

Environment::FileText Environment::readFile(const QString& path) {
    FileText result;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QFile file(path);
    if (!file.exists()) {
        qCWarning(CoreLibrary).noquote() << "Can't find file:" << absolute;
        return result;
    }
    QString why;
    if (!openRegularFile(file, QIODevice::NotOpen, &why)) {
        qCWarning(CoreLibrary).noquote() << "Can't open file:" << why;
        return result;
    }
    QByteArray bytes = file.readAll();
    const int zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    result.text = QString::fromUtf8(bytes);
    return result;
}

QString Environment::getRegValue(const QString& key, const QString& name, bool machine) {
    const QString root =
        machine ? QStringLiteral("HKEY_LOCAL_MACHINE\\") : QStringLiteral("HKEY_CURRENT_USER\\");
    QSettings store(QSettings::NativeFormat,
                    machine ? QSettings::SystemScope : QSettings::UserScope,
                    QCoreApplication::organizationName(), QCoreApplication::applicationName());
    QString group = root + key;
    group.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return store.value(group + QLatin1Char('/') + name).toString();
}
