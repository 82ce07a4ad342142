// The file-name form of preset and group names.
#ifndef KESTRUM_PRESETFILENAMESANITIZER_H
#define KESTRUM_PRESETFILENAMESANITIZER_H

#include <QString>

class PresetFileNameSanitizer {
public:
    // White space simplified, the characters ' ! * , ? | ¡ ¿ < > \ / : ; ^ removed, one leading
    // full stop removed; "preset" when nothing is left. No extension, no length limit.
    static QString sanitizeFileName(const QString& name);
};

#endif
