/*
 * Builds a warning bar that starts hidden and is driven by setProblems, which renders the list and
 * decides whether the bar shows. The dismiss button remembers the current list, and later calls
 * compare against that memory, so repeating known problems does not bring the bar back. An empty
 * list clears the memory as well, so a problem that returns after that counts as new.
 */
#include "FileProblemsNotice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

FileProblemsNotice::FileProblemsNotice(QWidget* parent)
    : QFrame(parent), m_label(new QLabel(this)), m_dismiss(new QToolButton(this)) {
    setObjectName(QStringLiteral("fileProblemsNotice"));
    setStyleSheet(QStringLiteral(
        "QFrame#fileProblemsNotice { background: rgba(230, 160, 40, 40); border: 1px solid "
        "rgba(230, 160, 40, 170); border-radius: 4px; } QFrame#fileProblemsNotice QLabel { "
        "background: transparent; border: none; }"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 6, 4, 6);
    layout->setSpacing(6);
    auto* sign = new QLabel(this);
    const int size = 16;
    sign->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(size, size));
    sign->setAlignment(Qt::AlignTop);
    layout->addWidget(sign, 0, Qt::AlignTop);
    m_label->setObjectName(QStringLiteral("fileProblemsText"));
    m_label->setWordWrap(true);
    // The label reads its text as markup, so setProblems has to escape the heading and every
    // problem; otherwise a file name containing "<" or "&" would be garbled.
    m_label->setTextFormat(Qt::RichText);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_label, 1);
    m_dismiss->setObjectName(QStringLiteral("fileProblemsDismiss"));
    m_dismiss->setText(QStringLiteral("\u2715"));
    m_dismiss->setAutoRaise(true);
    m_dismiss->setToolTip(tr("Dismiss"));
    layout->addWidget(m_dismiss, 0, Qt::AlignTop);
    connect(m_dismiss, &QToolButton::clicked, this, &FileProblemsNotice::dismiss);
    hide();
}

void FileProblemsNotice::setProblems(const QString& heading, const QStringList& problems) {
    m_problems = problems;
    if (problems.isEmpty()) {
        m_dismissed.clear();
        hide();
        return;
    }
    QString html = QStringLiteral("<b>%1</b><ul style=\"margin-left: 12px; -qt-list-indent: 0;\">")
                       .arg(heading.toHtmlEscaped());
    for (const QString& problem : problems.mid(0, kListed))
        html += QStringLiteral("<li>%1</li>").arg(problem.toHtmlEscaped());
    html += QStringLiteral("</ul>");
    // With nine problems, six are listed and the line reads "and 3 more"; with exactly six there
    // is no such line.
    if (problems.size() > kListed)
        html += tr("and %n more", "", problems.size() - kListed).toHtmlEscaped();
    m_label->setText(html);
    setToolTip(problems.join(QLatin1Char('\n')));
    // A notice that was dismissed comes back only for a problem it has not shown.
    bool unseen = false;
    for (const QString& problem : problems) unseen = unseen || !m_dismissed.contains(problem);
    // When nothing is new the visibility is left alone: a bar on screen stays with its updated
    // text, and a dismissed one stays hidden.
    if (unseen) show();
}

QString FileProblemsNotice::text() const {
    return m_label->text();
}

void FileProblemsNotice::dismiss() {
    // Replaces the remembered list instead of adding to it, so only the problems of the latest
    // notice count as seen.
    m_dismissed = m_problems;
    hide();
}
