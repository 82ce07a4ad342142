// Release of a face-beautification block; no code builds one yet.
#include <cstdlib>

#include "lmv_internal.h"

void ReleaseDOCFBBLOCK(DOCFBBLOCK* block) { std::free(block); }
