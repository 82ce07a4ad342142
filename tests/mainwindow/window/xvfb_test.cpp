// The program itself on a private X server: started with a photograph, it shows the original and
// the corrected photograph side by side; the screen is photographed with ImageMagick; closing
// the window ends the process normally.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "../../support/poll_until.h"

namespace {

// The colour the image area paints around the photograph of a page cell.
const QRgb kCellBackground = qRgb(0x20, 0x1D, 0x22);

// Checks every 50 ms, the condition reading files and screens of another program.
bool waitUntil(const std::function<bool()>& done, int ms) {
    return test_support::pollUntil(done, std::chrono::milliseconds(ms),
                                   std::chrono::milliseconds(50));
}

// One of the OpenCV example photographs, made dark and blue, so that its correction shows.
QString writePhoto(const QString& path) {
    QImage image(QStringLiteral(KESTRUM_SAMPLE_PHOTO));
    if (image.isNull()) return QString();
    image = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(qRed(line[x]) * 35 / 100, qGreen(line[x]) * 40 / 100,
                           std::min(255, qBlue(line[x]) * 60 / 100 + 40));
    }
    image.save(path, "JPEG", 92);
    return path;
}

double mean(const QImage& image, const QRect& area, int channel) {
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            sum += channel == 0 ? qRed(p) : channel == 1 ? qGreen(p) : qBlue(p);
        }
    return sum / (double(area.width()) * area.height());
}

// A window's title (WM_NAME), empty when it has none.
QByteArray windowName(xcb_connection_t* c, xcb_window_t window) {
    xcb_get_property_reply_t* title = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
        nullptr);
    const QByteArray text =
        title ? QByteArray(static_cast<const char*>(xcb_get_property_value(title)),
                           xcb_get_property_value_length(title))
              : QByteArray();
    free(title);
    return text;
}

// Asks every top-level window whose name holds the text to close itself, as a window manager's
// close button does. Returns the number of windows asked.
int closeWindows(const QByteArray& display, const QByteArray& name) {
    xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return 0;
    }
    auto atom = [c](const char* text) {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(text), text), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
        free(r);
        return a;
    };
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    int asked = 0;
    if (tree) {
        xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            if (!windowName(c, children[i]).contains(name)) continue;
            xcb_client_message_event_t event;
            std::memset(&event, 0, sizeof event);
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = children[i];
            event.type = protocols;
            event.data.data32[0] = deleteWindow;
            event.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(c, 0, children[i], XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&event));
            ++asked;
        }
        free(tree);
    }
    // A round trip before hanging up: the X server drops the unread requests of a client whose
    // socket it finds closed, so a close sent just before the hang-up is lost on a busy server.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    return asked;
}

// Starts a private X server of the given screen size; returns its display name, or empty.
QByteArray startXvfb(QProcess& xvfb, const char* screen) {
    xvfb.start(QStringLiteral(KESTRUM_XVFB),
               {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"});
    if (!xvfb.waitForStarted(10000)) return QByteArray();
    QByteArray number;
    const bool told = waitUntil(
        [&] {
            xvfb.waitForReadyRead(50);
            number += xvfb.readAllStandardOutput();
            return number.contains('\n');
        },
        20000);
    return told ? ":" + number.trimmed() : QByteArray();
}

// The program's environment over a private home on the display.
QProcessEnvironment programEnvironment(const QDir& dir, const QByteArray& display) {
    QDir().mkpath(dir.filePath("runtime"));
    QFile::setPermissions(dir.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", dir.path());
    environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    environment.insert("XDG_DATA_HOME", dir.filePath("data"));
    environment.insert("XDG_CACHE_HOME", dir.filePath("cache"));
    environment.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
    environment.insert("DISPLAY", QString::fromLatin1(display));
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    environment.remove("WAYLAND_DISPLAY");
    // In the sanitizer build the X platform's desktop libraries (D-Bus, the GL driver) keep
    // what they allocate to the end of the process; the window's own memory is checked by the
    // offscreen tests.
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
    return environment;
}

// The geometry of the mapped top-level window whose name holds the text; empty if none.
QRect windowGeometry(const QByteArray& display, const QByteArray& name) {
    xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
    QRect found;
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return found;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (tree) {
        xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && found.isEmpty(); ++i) {
            if (!windowName(c, children[i]).contains(name)) continue;
            xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                c, xcb_get_window_attributes(c, children[i]), nullptr);
            const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            free(attributes);
            if (!mapped) continue;
            xcb_get_geometry_reply_t* g =
                xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
            if (g) found = QRect(g->x, g->y, g->width, g->height);
            free(g);
        }
        free(tree);
    }
    xcb_disconnect(c);
    return found;
}

// A window geometry as the window stores it: frame, normal geometry, screen, flags, geometry.
QByteArray storedGeometry(const QRect& rect, int screenWidth) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_4_0);
    stream << quint32(0x1D9D0CB) << quint16(2) << quint16(3) << rect << rect << qint32(0)
           << quint8(0) << quint8(0) << qint32(screenWidth) << rect;
    return bytes;
}

}  // namespace

TEST(ProgramUnderXvfb, ShowsOriginalAndCorrectedSideBySideAndClosesNormally) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QDir dir(home.path());

    QProcess xvfb;
    xvfb.start(QStringLiteral(KESTRUM_XVFB),
               {"-displayfd", "1", "-screen", "0", "1600x900x24", "-nolisten", "tcp"});
    ASSERT_TRUE(xvfb.waitForStarted(10000));
    QByteArray number;
    ASSERT_TRUE(waitUntil(
        [&] {
            xvfb.waitForReadyRead(50);
            number += xvfb.readAllStandardOutput();
            return number.contains('\n');
        },
        20000))
        << "the X server gave no display number";
    const QByteArray display = ":" + number.trimmed();

    QDir().mkpath(dir.filePath("config/Lumora"));
    QFile settings(dir.filePath("config/Lumora/Lumora Kestrum v5.conf"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[WhatsNewDialog]\nLastShownVersion=5.1.0.3237\n");
    settings.close();
    const QString photo = writePhoto(dir.filePath("photo.jpg"));
    ASSERT_FALSE(photo.isEmpty()) << "the sample photograph " KESTRUM_SAMPLE_PHOTO
                                     " is missing (package opencv-doc, tools/setup.sh)";

    QProcess program;
    program.setProcessEnvironment(programEnvironment(dir, display));
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(KESTRUM_PROGRAM), {photo});
    ASSERT_TRUE(program.waitForStarted(10000));

    const QString log = dir.filePath("data/Lumora/Lumora Shared/LumoraKestrumv5.log");
    const QByteArray detected = "Image '" + photo.toUtf8() + "' detected as:";
    const bool seen = waitUntil(
        [&] {
            QFile file(log);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains(detected);
        },
        60000);
    ASSERT_TRUE(seen) << "no detection in the log; program output:\n"
                      << program.readAll().toStdString();
    // The corrected picture is shown right after the detection: screenshots until it is painted.
    const QString shot = dir.filePath("screen.png");
    QImage screen;
    QRect cell;
    double difference = 0;
    auto shoot = [&] {
        QProcess import;
        import.start(QStringLiteral(KESTRUM_IMPORT),
                     {"-display", QString::fromLatin1(display), "-window", "root", shot});
        if (!import.waitForFinished(30000) || import.exitCode() != 0) return false;
        screen = QImage(shot).convertToFormat(QImage::Format_RGB32);
        // The page cell is the area painted in the cell's background; its halves hold the
        // original and the corrected photograph.
        cell = QRect();
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x)
                if (screen.pixel(x, y) == kCellBackground) cell |= QRect(x, y, 1, 1);
        if (cell.width() <= 200 || cell.height() <= 100) return false;
        const int half = cell.width() / 2;
        const QRect left(cell.left(), cell.top(), half - 4, cell.height());
        const QRect right(cell.left() + half + 4, cell.top(), half - 4, cell.height());
        difference = 0;
        for (int channel = 0; channel < 3; ++channel)
            difference += std::abs(mean(screen, left, channel) - mean(screen, right, channel));
        return difference > 6.0;
    };
    waitUntil(shoot, 20000);
    if (const char* keep = getenv("KESTRUM_XVFB_SCREENSHOT")) {
        QFile::remove(QString::fromLocal8Bit(keep));
        QFile::copy(shot, QString::fromLocal8Bit(keep));
    }
    ASSERT_FALSE(screen.isNull()) << "no screenshot";

    // Not blank: the screen holds many different colours.
    QSet<QRgb> colours;
    for (int y = 0; y < screen.height(); y += 7)
        for (int x = 0; x < screen.width(); x += 7) colours.insert(screen.pixel(x, y));
    EXPECT_GT(colours.size(), 200);
    ASSERT_GT(cell.width(), 200);
    ASSERT_GT(cell.height(), 100);
    EXPECT_GT(difference, 6.0) << "original and corrected halves look alike";

    ASSERT_GE(closeWindows(display, "Lumora Kestrum"), 1);
    ASSERT_TRUE(program.waitForFinished(60000)) << "the program did not end after its close";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAll().toStdString();

    xvfb.terminate();
    xvfb.waitForFinished(10000);
}

TEST(ProgramUnderXvfb, AWindowStoredOnALargerScreenComesBackWithinA1366x768Screen) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QDir dir(home.path());
    QProcess xvfb;
    const QByteArray display = startXvfb(xvfb, "1366x768x24");
    ASSERT_FALSE(display.isEmpty()) << "the X server gave no display number";

    // As the window was left on a 1920-wide screen: 1637 x 896 at (40, 30).
    {
        QSettings settings(dir.filePath("config/Lumora/Lumora Kestrum v5.conf"),
                           QSettings::IniFormat);
        settings.setValue("WhatsNewDialog/LastShownVersion", "5.1.0.3237");
        settings.setValue("WindowGemetry", storedGeometry(QRect(40, 30, 1637, 896), 1920));
        settings.setValue("WindowState", QByteArray("\x00\x00\x00\xff", 4));
    }
    const QString photo = writePhoto(dir.filePath("photo.jpg"));
    ASSERT_FALSE(photo.isEmpty());
    QProcess program;
    program.setProcessEnvironment(programEnvironment(dir, display));
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(KESTRUM_PROGRAM), {photo});
    ASSERT_TRUE(program.waitForStarted(10000));

    // The photograph opened and corrected, and the window laid out.
    const QString log = dir.filePath("data/Lumora/Lumora Shared/LumoraKestrumv5.log");
    const QByteArray detected = "Image '" + photo.toUtf8() + "' detected as:";
    ASSERT_TRUE(waitUntil(
        [&] {
            QFile file(log);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains(detected);
        },
        60000))
        << "no detection in the log; program output:\n"
        << program.readAll().toStdString();
    // The window settles into the screen after its first show.
    QRect shown;
    ASSERT_TRUE(waitUntil(
        [&] {
            shown = windowGeometry(display, "Lumora Kestrum");
            return !shown.isEmpty() && QRect(0, 0, 1366, 768).contains(shown);
        },
        20000))
        << "no window within the screen";
    EXPECT_TRUE(QRect(0, 0, 1366, 768).contains(shown))
        << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();

    ASSERT_GE(closeWindows(display, "Lumora Kestrum"), 1);
    ASSERT_TRUE(program.waitForFinished(60000)) << "the program did not end after its close";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAll().toStdString();
    xvfb.terminate();
    xvfb.waitForFinished(10000);
}

TEST(ProgramUnderXvfb, AProgramLeftInEditModeStartsWithinA1024x768ScreenInSimpleMode) {
    // Edit mode is wider than the screen: the program opens in simple mode, which fits, and
    // keeps the stored choice.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QDir dir(home.path());
    QProcess xvfb;
    const QByteArray display = startXvfb(xvfb, "1024x768x24");
    ASSERT_FALSE(display.isEmpty()) << "the X server gave no display number";
    const QString config = dir.filePath("config/Lumora/Lumora Kestrum v5.conf");
    {
        QSettings settings(config, QSettings::IniFormat);
        settings.setValue("WhatsNewDialog/LastShownVersion", "5.1.0.3237");
        settings.setValue("SimpleMode", false);
    }
    const QString photo = writePhoto(dir.filePath("photo.jpg"));
    ASSERT_FALSE(photo.isEmpty());
    QProcess program;
    program.setProcessEnvironment(programEnvironment(dir, display));
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(KESTRUM_PROGRAM), {photo});
    ASSERT_TRUE(program.waitForStarted(10000));
    const QString log = dir.filePath("data/Lumora/Lumora Shared/LumoraKestrumv5.log");
    const QByteArray detected = "Image '" + photo.toUtf8() + "' detected as:";
    ASSERT_TRUE(waitUntil(
        [&] {
            QFile file(log);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains(detected);
        },
        60000))
        << "no detection in the log; program output:\n"
        << program.readAll().toStdString();
    // The window settles into the screen after its first show.
    QRect shown;
    ASSERT_TRUE(waitUntil(
        [&] {
            shown = windowGeometry(display, "Lumora Kestrum");
            return !shown.isEmpty() && QRect(0, 0, 1024, 768).contains(shown);
        },
        20000))
        << "no window within the screen";
    EXPECT_TRUE(QRect(0, 0, 1024, 768).contains(shown))
        << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("starting in simple mode"));

    ASSERT_GE(closeWindows(display, "Lumora Kestrum"), 1);
    ASSERT_TRUE(program.waitForFinished(60000)) << "the program did not end after its close";
    EXPECT_EQ(program.exitCode(), 0) << program.readAll().toStdString();
    EXPECT_FALSE(QSettings(config, QSettings::IniFormat).value("SimpleMode").toBool());
    xvfb.terminate();
    xvfb.waitForFinished(10000);
}
