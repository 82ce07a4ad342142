// Release of a bare image-parameter record; no code builds one yet.
#include <cstdlib>

#include "lmv_internal.h"

void ReleaseLMVBlock(LMIMAGEPARAM* param) { std::free(param); }
