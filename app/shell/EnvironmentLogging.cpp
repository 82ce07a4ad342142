// Environment: the log file in the shared location, its message handler and a once-in-a-while
// helper remembered across runs.
#include <fcntl.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QtDebug>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "Environment.h"

namespace {

constexpr qint64 kLogSizeLimit = 1000000;

const char* typeLabel(QtMsgType type) {
    switch (type) {
        case QtDebugMsg:
            return " Debug: ";
        case QtInfoMsg:
            return " Info: ";
        case QtWarningMsg:
            return " Warning: ";
        case QtCriticalMsg:
            return " Critical: ";
        case QtFatalMsg:
            return " Fatal: ";
    }
    return nullptr;
}

// What formatted output prints for an absent string.
const char* orAbsent(const char* text) {
    return text ? text : "(null)";
}

// The local time as "yyyy-MM-ddTHH:mm:ss". Formatted by the C library: QDateTime's local-time
// conversion can come back invalid, and so empty, when several threads convert at once.
QByteArray localTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32] = {};
    if (!localtime_r(&now, &local) ||
        !std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local))
        return QByteArray();
    return QByteArray(text);
}

// Hands the whole line to the system in one call, so lines of concurrent writers never mix.
void writeAll(int fd, const QByteArray& line) {
    const char* data = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += written;
        left -= written;
    }
}

}  // namespace

void Environment::setLogFileName(const QString& name) {
    m_logFileName = name;
}

QString Environment::logFileName() {
    return m_logFileName;
}

QString Environment::logFilePath() {
    return lumoraSharedLocation(false) + QLatin1Char('/') + m_logFileName + QStringLiteral(".log");
}

void Environment::initLogging(bool trimLog) {
    const QFileInfo log(logFilePath());
    if (trimLog && log.exists() && log.size() > kLogSizeLimit)
        QFile::remove(log.absoluteFilePath());
    // On a fresh account the shared folder does not exist yet; the first lines must not be lost.
    QDir().mkpath(log.absolutePath());

    qInstallMessageHandler(&Environment::redirectMessageOutput);

    QSettings localeStore(QStringLiteral("Tolvane"), QStringLiteral("Tolvane Apps Manager"));
    const QVariant stored = localeStore.value(QStringLiteral("SelectedLocale"));
    if (!stored.isNull()) qDebug() << "LOCALE from settings" << stored.toString();
    qDebug() << "Product Patchset"
             << "unknown";
}

void Environment::redirectMessageOutput(QtMsgType type, const QMessageLogContext& context,
                                        const QString& message) {
    const char* label = typeLabel(type);
    if (!label) return;
    const QByteArray path = QDir::toNativeSeparators(logFilePath()).toUtf8();
    // Appending creates the file but never its folder.
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;

    QByteArray line = localTimestamp();
    line += label;
    line += message.toLocal8Bit();
    line += " (";
    line += orAbsent(context.file);
    line += ':';
    line += QByteArray::number(static_cast<uint>(context.line));
    line += ", ";
    line += orAbsent(context.function);
    line += ")\n";
    writeAll(fd, line);
    ::close(fd);

    if (type == QtFatalMsg) std::abort();
}

bool Environment::doOnceaNumerOfMinutes(const QString& key, int minutes) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QSettings settings;
    const qint64 last = settings.value(key, QString()).toString().toLongLong();
    if (now - last > static_cast<qint64>(minutes) * 60000) {
        settings.setValue(key, QString::number(now));
        return true;
    }
    return false;
}
