// The crop panel's aspect-ratio choices, as stored in the head-crop properties' uiAR.
#ifndef KESTRUM_ASPECTRATIO_H
#define KESTRUM_ASPECTRATIO_H

enum AspectRatio : int {
    AspectOriginal = 0,
    AspectFreeResize = 1,
    AspectCustom = 2,
    Aspect16by10 = 3,
    Aspect16by9 = 4,
    Aspect7by5 = 5,
    Aspect5by4 = 6,
    Aspect4by3 = 7,
    Aspect3by2 = 8,
    Aspect1by1 = 9,
    Aspect2by3 = 10,
    Aspect3by4 = 11,
    Aspect4by5 = 12,
    Aspect5by7 = 13,
    Aspect9by16 = 14,
    Aspect10by16 = 15
};

#endif
