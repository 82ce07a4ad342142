// WidgetEventFilter: hands events of chosen types on a list of widgets to a filter function,
// which gets the list's first widget (the group's switch) and says whether to swallow them.
#ifndef KESTRUM_WIDGETEVENTFILTER_H
#define KESTRUM_WIDGETEVENTFILTER_H

#include <QEvent>
#include <QObject>
#include <QSet>
#include <QVector>
#include <functional>

class QWidget;

class WidgetEventFilter : public QObject {
    Q_OBJECT
public:
    WidgetEventFilter(const QSet<QEvent::Type>& types, QObject* parent = nullptr);

    void setParameters(const QVector<QWidget*>& widgets);
    void setFilter(const std::function<bool(QWidget*)>& filter) { m_filter = filter; }
    const QVector<QWidget*>& widgets() const { return m_widgets; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSet<QEvent::Type> m_types;
    QVector<QWidget*> m_widgets;
    std::function<bool(QWidget*)> m_filter;
};

#endif
