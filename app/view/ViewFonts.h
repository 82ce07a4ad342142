// Maps the font families the views and panels name onto families installed on this system.
#ifndef KESTRUM_VIEWFONTS_H
#define KESTRUM_VIEWFONTS_H

void installViewFonts();

#endif
