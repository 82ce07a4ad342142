#include "PresetFileNameSanitizer.h"

#include <QRegularExpression>

QString PresetFileNameSanitizer::sanitizeFileName(const QString& name) {
    static const QString removed = QStringLiteral("'!*,?|\u00A1\u00BF<>\\/:;^");
    static const QRegularExpression characters(
        QLatin1Char('[') + QRegularExpression::escape(removed) + QLatin1Char(']'));
    static const QRegularExpression leadingDot(QStringLiteral("^\\."));
    QString result = name.simplified();
    result.remove(characters);
    result.remove(leadingDot);
    if (result.isEmpty())
        result = QStringLiteral("preset");
    return result;
}
