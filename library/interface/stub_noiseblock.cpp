// Release of a noise block; no code builds one yet.
#include <cstdlib>

#include "lmv_internal.h"

void FreeNoiseBlock(LMVNBLOCK* block) { std::free(block); }
