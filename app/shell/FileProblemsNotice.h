// FileProblemsNotice: a bar at the top of a panel that names the files the panel could not read,
// each with its reason, in one notice. Dismissing it hides it until a problem it has not shown
// yet turns up; an empty list hides it.
#ifndef KESTRUM_FILEPROBLEMSNOTICE_H
#define KESTRUM_FILEPROBLEMSNOTICE_H

#include <QFrame>
#include <QString>
#include <QStringList>

class QLabel;
class QToolButton;

class FileProblemsNotice : public QFrame {
    Q_OBJECT
public:
    // This many problems are listed; the rest are counted, and all of them are in the tool tip.
    static constexpr int kListed = 6;

    explicit FileProblemsNotice(QWidget* parent = nullptr);

    // The heading says what could not be read; each problem names a file and its reason.
    void setProblems(const QString& heading, const QStringList& problems);
    QStringList problems() const { return m_problems; }
    QString text() const;
    QToolButton* dismissButton() const { return m_dismiss; }

public slots:
    void dismiss();

private:
    QLabel* m_label;
    QToolButton* m_dismiss;
    QStringList m_problems;
    QStringList m_dismissed;
};

#endif
