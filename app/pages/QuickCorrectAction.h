// QuickCorrectAction: which value a quick-correct button steps.
#ifndef KESTRUM_QUICKCORRECTACTION_H
#define KESTRUM_QUICKCORRECTACTION_H

#include <QMetaType>

enum QuickCorrectAction : int {
    QuickCorrectStrength = 0,
    QuickCorrectExposure = 1,
    QuickCorrectRed = 2,
    QuickCorrectGreen = 3,
    QuickCorrectBlue = 4
};

Q_DECLARE_METATYPE(QuickCorrectAction)

#endif
