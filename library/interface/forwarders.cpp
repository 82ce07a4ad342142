// Exported forms of engine routines kept for callers of older versions.
#include "imageparam.h"
#include "lmv_internal.h"
#include "workers.h"

extern "C" {

LMV_EXPORT LUMORAIMAGEBLOB* _AllocImageBlob(LumoraImageTransfer* transfer) {
    return AllocImageBlob(transfer);
}

LMV_EXPORT void _FreeImageBlob(LUMORAIMAGEBLOB* blob) {
    FreeImageBlob(blob);
}

LMV_EXPORT void _FreeImageParam(LMIMAGEPARAM* param) {
    FreeImageParam(param);
}

LMV_EXPORT LMIMAGEPARAM* _CalcImageBlobParam(LUMORAIMAGEBLOB* blob, int32_t threads,
                                             LMVStepProgress callback, void* context) {
    return CalcImageBlobParam(blob, 1, 1, callback, context, threads);
}

LMV_EXPORT void _SetFilterRecord(FilterRecord* record) {
    SetFilterRecord(record);
}

LMV_EXPORT void _CopyTintParam(LMIMAGEPARAM* to, const LMIMAGEPARAM* from) {
    CopyTintParam(to, from);
}

}  // extern "C"
