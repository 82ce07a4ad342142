// Registers the pictures the image views draw (a static library's resources must be named).
#ifndef KESTRUM_VIEWRESOURCES_H
#define KESTRUM_VIEWRESOURCES_H

void initViewResources();

#endif
