// Reports the main display's ICC profile: once when asked, and again whenever the screens, the
// watched window's screen or the X root window's profile property change.
#ifndef KESTRUM_DISPLAYPROFILEMONITOR_H
#define KESTRUM_DISPLAYPROFILEMONITOR_H

#include <QByteArray>
#include <QObject>
#include <functional>
#include <memory>

class QWindow;

class MacDisplayProfileMonitor : public QObject {
    Q_OBJECT
public:
    // window may be null: then only the screens of the application are watched.
    MacDisplayProfileMonitor(QWindow* window, std::function<void(char*, int)> callback);
    ~MacDisplayProfileMonitor() override;

    // Hands the main display's profile to the callback now (null and 0 when there is none).
    void onDisplayProfileChanged();

    // The profile bytes of the primary screen: the X root window's property on X11, none on
    // other platforms.
    static QByteArray mainScreenProfile();

private:
    class PropertyFilter;
    std::function<void(char*, int)> m_callback;
    std::unique_ptr<PropertyFilter> m_filter;
};

#endif
