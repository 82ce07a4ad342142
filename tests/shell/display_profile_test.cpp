// The display-profile monitor: on an X server it reads the root window's "_ICC_PROFILE" and
// reports each change of it; without one (offscreen) it reports no profile.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QX11Info>
#include <cstdlib>
#include <cstring>

#include "DisplayProfileMonitor.h"

namespace {

// Writes and deletes the root window's profile property over Qt's own X connection and checks what
// the monitor passes to its callback. The first report is requested by a direct call and is there
// when that call returns. Later ones follow from property events, so they need waitFor to run the
// event loop.
xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    // A failed request gives a null reply, which becomes XCB_ATOM_NONE. The caller owns the reply,
    // and free accepts null.
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

void setRootProfile(const QByteArray& bytes) {
    xcb_connection_t* connection = QX11Info::connection();
    const xcb_atom_t atom = atomNamed(connection, "_ICC_PROFILE");
    if (bytes.isEmpty())
        xcb_delete_property(connection, QX11Info::appRootWindow(), atom);
    else
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, QX11Info::appRootWindow(), atom,
                            XCB_ATOM_CARDINAL, 8, uint32_t(bytes.size()), bytes.constData());
    // xcb buffers requests; without the flush the server might not see the change while the test
    // waits for it.
    xcb_flush(connection);
}

bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so a change that arrives in the last pass before the time limit still
    // counts.
    return done();
}

}  // namespace

TEST(DisplayProfile, ReportsTheRootWindowProfileAndItsChanges) {
    QList<QByteArray> reports;
    MacDisplayProfileMonitor monitor(nullptr, [&](char* data, int size) {
        // Null data is kept as a null array, which the checks below use to recognise "no profile".
        reports << (data ? QByteArray(data, size) : QByteArray());
    });
    if (!QX11Info::isPlatformX11()) {
        monitor.onDisplayProfileChanged();
        ASSERT_EQ(reports.size(), 1);
        EXPECT_TRUE(reports.first().isNull()) << "no X server: sRGB stays";
        return;
    }
    // The explicit length, 2 + 11 + 1 = 14, is needed because the text starts with a zero byte,
    // where a plain literal would end.
    const QByteArray first("\x00\x01profile-one\xff", 14), second("profile-two");
    setRootProfile(first);
    monitor.onDisplayProfileChanged();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports.last(), first) << "bytes after a zero byte are kept";

    setRootProfile(second);
    ASSERT_TRUE(waitFor([&] { return reports.size() >= 2; })) << "the property change is seen";
    EXPECT_EQ(reports.last(), second);

    setRootProfile(QByteArray());
    ASSERT_TRUE(waitFor([&] { return reports.last().isNull(); })) << "a removed profile";
}
