/*
 * Turns a display name into a file name by deleting characters rather than replacing them, so
 * different names can give the same result.
 */
#include "PresetFileNameSanitizer.h"

QString PresetFileNameSanitizer::illegalCharacters() {
    return QStringLiteral("'!*,?|\u00A1\u00BF<>\\/:;");
}

QString PresetFileNameSanitizer::sanitizeFileName(const QString& name) {
    static const QRegularExpression characters(
        QLatin1Char('[') + QRegularExpression::escape(illegalCharacters() + QLatin1Char('^')) +
        QLatin1Char(']'));
    static const QRegularExpression leadingDot(QStringLiteral("^\\."));
    QString result = name.simplified();
    result.remove(characters);
    // Runs after the character removal, so a full stop uncovered by it goes too: "?.a" becomes
    // ".a" and then "a".
    result.remove(leadingDot);
    if (result.isEmpty()) result = QStringLiteral("preset");
    return result;
}

QRegularExpression PresetFileNameSanitizer::regularExpression() {
    return QRegularExpression(QStringLiteral("[^\\\\/?*<>\":]*"));
}
