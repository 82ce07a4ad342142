// What the application reaches inside libLumoraPro beside its C interface (LumoraPro.h). The
// engine (library/engine/) and the interface files (library/interface/) are private include
// folders of the library; this header is the one way in for the code that links the library:
//   - the image-parameter record LMIMAGEPARAM and the face rectangles (engine/imageparam.h,
//     engine/face_rect.h), which the platform's correction pipeline and file processing read;
//   - background colour and background mask, skin-tone and AI-colour results
//     (interface/background.h, interface/skintone.h), which the platform binds by name;
//   - the face finder, in LumoraProFaceFinder.h beside this header: its face-mesh record shares
//     its name with the retouch engine's, so only code that keeps the two apart includes it;
//   - the face-kit records SFB_FACE and _SFB_ENGINE_CFG (interface/sfb_records.h), which the
//     face-kit stand-in shares with the library;
//   - the thread bank (engine/thread_bank.h), header-only: the program's row passes include it
//     for a bank of their own.
// Tests and benches of engine internals link lumora_static, which has both folders.
#ifndef LUMORAPRO_INTERNAL_H
#define LUMORAPRO_INTERNAL_H

#include "../engine/face_rect.h"
#include "../engine/imageparam.h"
#include "../interface/background.h"
#include "../interface/sfb_records.h"
#include "../interface/skintone.h"

#endif
