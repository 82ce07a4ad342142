// The parts both RAW panels share: the header row (open arrow, title, help button, RAW switch)
// and the small label and check-box styles.
#ifndef KESTRUM_RAWPANELPARTS_H
#define KESTRUM_RAWPANELPARTS_H

#include <QLabel>
#include <QString>

class QCheckBox;
class QFrame;
class QHBoxLayout;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;

struct RawPanelHeader {
    QFrame* frame = nullptr;
    QHBoxLayout* layout = nullptr;
    QToolButton* showButton = nullptr;
    QPushButton* pushButton = nullptr;
    QPushButton* helpButton = nullptr;
    QRadioButton* rawRadioButton = nullptr;

    // Builds the header in `parent`; `title` is already translated. Extra buttons go between
    // the title and the help button through `layout` before `finish`.
    static RawPanelHeader build(QWidget* parent, const QString& title);
    void finish();
};

// A label that shortens its text with "…" when it does not fit, and then shows the whole text
// as its tool tip. text() stays the whole text. Without word wrap the text is one line cut to
// the width; with word wrap it is wrapped while the wrapped text fits the height, and otherwise
// each of its lines is cut to the width.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;
    // Whether the text is drawn shortened at the current size.
    bool isElided() const;
    // The text as drawn at the current size.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

QLabel* rawPanelLabel(QWidget* parent, const char* objectName, const QString& text);

// The lens line of the RAW panels: the lens name, and under it a note when the lens database
// holds no profile for it (lens correction then does nothing). `context` is the panel's
// translation context.
QString rawLensText(const char* context, const QString& camera, const QString& lens);

#endif
