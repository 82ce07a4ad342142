#include "ViewFonts.h"

#include <QFont>
#include <QString>

void installViewFonts() {
    static const bool once = [] {
        QFont::insertSubstitution(QStringLiteral("OpenSans"), QStringLiteral("Open Sans"));
        const QString ui = QStringLiteral("Open Sans");
        QFont::insertSubstitutions(QStringLiteral("SF Pro Text"), {ui, QStringLiteral("DejaVu Sans")});
        QFont::insertSubstitutions(QStringLiteral("SF Pro Display"),
                                   {ui, QStringLiteral("DejaVu Sans")});
        return true;
    }();
    Q_UNUSED(once);
}
