// The X11 form of the display-profile monitor: the root window's "_ICC_PROFILE" property of the
// primary screen, read again on screen changes and on a PropertyNotify for that property.
#include "DisplayProfileMonitor.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QX11Info>
#include <cstdlib>

namespace {

// Reading needs no atom that does not exist yet; watching does, or a profile set later on a
// display that never had one would go unnoticed.
xcb_atom_t profileAtom(xcb_connection_t* connection, bool onlyIfExists) {
    // The length sent leaves out the terminating zero: 13 bytes minus 1 gives the 12 characters of
    // the name.
    static const char name[] = "_ICC_PROFILE";
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, onlyIfExists, sizeof name - 1, name), nullptr);
    // No reply, as after a connection error, counts as no atom; free() accepts the null pointer.
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

}  // namespace

class MacDisplayProfileMonitor::PropertyFilter : public QAbstractNativeEventFilter {
public:
    explicit PropertyFilter(MacDisplayProfileMonitor* monitor) : m_monitor(monitor) {
        xcb_connection_t* connection = QX11Info::connection();
        // Passing false creates the atom when it is missing, so m_atom can match a profile that is
        // set later.
        m_atom = profileAtom(connection, false);
        m_root = QX11Info::appRootWindow();
        // Keep the root window's other event selections.
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, m_root), nullptr);
        // Setting the event mask replaces this client's whole mask on the window, so the present
        // bits are read and the property bit is added to them.
        const uint32_t mask =
            (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
        std::free(attributes);
        xcb_change_window_attributes(connection, m_root, XCB_CW_EVENT_MASK, &mask);
        // xcb buffers requests; the flush sends the new mask now rather than with some later
        // request.
        xcb_flush(connection);
    }
    bool nativeEventFilter(const QByteArray& type, void* message, long*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        // The top bit only marks events sent by another client, so it is masked off: 0x9C becomes
        // 0x1C, the code 28 of PropertyNotify.
        if ((event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY) {
            auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (property->window == m_root && property->atom == m_atom)
                m_monitor->onDisplayProfileChanged();
        }
        // False in every case, so Qt goes on to handle the event itself.
        return false;
    }

private:
    MacDisplayProfileMonitor* m_monitor;
    xcb_atom_t m_atom = XCB_ATOM_NONE;
    xcb_window_t m_root = 0;
};

// Only sets up the watching and does not call the callback; the owner calls
// onDisplayProfileChanged() for the first profile. One change of screens can fire several of these
// signals, so the callback must bear repeated calls.
MacDisplayProfileMonitor::MacDisplayProfileMonitor(QWindow* window,
                                                   std::function<void(char*, int)> callback)
    : m_callback(std::move(callback)) {
    // The cast gives null without a GUI application, and then no screens are watched and no filter
    // is installed.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app) {
        const auto changed = [this] { onDisplayProfileChanged(); };
        connect(app, &QGuiApplication::primaryScreenChanged, this, changed);
        connect(app, &QGuiApplication::screenAdded, this, changed);
        connect(app, &QGuiApplication::screenRemoved, this, changed);
    }
    if (window)
        connect(window, &QWindow::screenChanged, this, [this] { onDisplayProfileChanged(); });
    if (app && QX11Info::isPlatformX11()) {
        m_filter = std::make_unique<PropertyFilter>(this);
        app->installNativeEventFilter(m_filter.get());
    }
}

MacDisplayProfileMonitor::~MacDisplayProfileMonitor() {
    // The filter is taken out before m_filter frees it; the instance is tested because the
    // application may already be gone.
    if (m_filter && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(m_filter.get());
}

QByteArray MacDisplayProfileMonitor::mainScreenProfile() {
    if (!QX11Info::isPlatformX11()) return QByteArray();
    xcb_connection_t* connection = QX11Info::connection();
    const xcb_atom_t atom = profileAtom(connection, true);
    if (atom == XCB_ATOM_NONE) return QByteArray();
    // The primary screen stands for the display of the key window.
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, QX11Info::appRootWindow(), atom,
                                                XCB_ATOM_CARDINAL, 0, 64 * 1024 * 1024 / 4),
                               nullptr);
    // The request asks for at most 16777216 units of four bytes, that is 64 MiB. A missing
    // property comes back with format 0 and gives an empty array. The bytes are copied here,
    // before the reply is freed.
    QByteArray profile;
    if (reply && reply->format == 8)
        profile = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                             xcb_get_property_value_length(reply));
    std::free(reply);
    return profile;
}

void MacDisplayProfileMonitor::onDisplayProfileChanged() {
    QByteArray profile = mainScreenProfile();
    // The pointer refers to the local array, so the callback must copy whatever it wants to keep
    // after it returns.
    m_callback(profile.isEmpty() ? nullptr : profile.data(), profile.size());
}
