// The window that greets the user once after an update: a picture, the release notes of this
// version and a link to more.
#ifndef KESTRUM_WHATSNEWDIALOG_H
#define KESTRUM_WHATSNEWDIALOG_H

#include <QDialog>
#include <array>

class QLabel;
class QPushButton;

class WhatsNewDialog : public QDialog {
    Q_OBJECT
public:
    WhatsNewDialog(QWidget* parent, bool otherEdition);
    ~WhatsNewDialog() override;

    // Records this version as shown and, when the stored one is older than the reference,
    // opens the window over parent once the event loop runs. True when it was scheduled.
    static bool launch(QWidget* parent, bool otherEdition);

    // Major, minor and patch of a version text: non-numeric parts 0, missing parts -1.
    using Version = std::array<int, 3>;
    static Version parseVersion(const QString& text);
    static QString releaseNotesHtml();
    static QString learnMoreUrl();
    static QString pictureFor(qreal devicePixelRatio);

private:
    struct Form;
    Form* m_form;
};

#endif
