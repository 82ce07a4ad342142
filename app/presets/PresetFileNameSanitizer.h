// The file-name form of preset, group, crop-preset and tool-preset names, and the limits that
// name-entry dialogs apply.
#ifndef KESTRUM_PRESETFILENAMESANITIZER_H
#define KESTRUM_PRESETFILENAMESANITIZER_H

#include <QRegularExpression>
#include <QString>

class PresetFileNameSanitizer {
public:
    // White space simplified, the characters ' ! * , ? | ¡ ¿ < > \ / : ; ^ removed, one leading
    // full stop removed; "preset" when nothing is left. No extension, no length limit.
    static QString sanitizeFileName(const QString& name);
    // The characters shown to users as not allowed in names (the removed ones but "^").
    static QString illegalCharacters();
    // Accepts names free of separators and wildcards; the validator of name combo boxes.
    static QRegularExpression regularExpression();
    // The longest name dialogs accept.
    static int maxLength() { return 255; }
};

#endif
