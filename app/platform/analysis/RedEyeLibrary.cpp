/*
 * Loads the red-eye library at run time and forwards calls to the entries it finds. open() first
 * drops what an earlier open() left, then loads the file and fills the function pointers. The
 * wrappers check handle and pointer on each call, so they may be called before open() or after
 * close(). When a required entry is missing, open() answers false but keeps the handle and the
 * pointers it did find.
 */
#include "RedEyeLibrary.h"

#include <dlfcn.h>

#include <QtGlobal>

RedEyeLibrary::~RedEyeLibrary() {
    close();
}

bool RedEyeLibrary::open(const std::string& folder) {
    close();
    const std::string path = (folder.empty() ? std::string(".") : folder) + "/" + fileName();
    // RTLD_NOW resolves undefined function symbols here, so a missing dependency fails the open
    // and not a later call; RTLD_LOCAL keeps the names out of other libraries' lookups.
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        qWarning("red-eye library %s cannot be opened (%s): red-eye correction is off",
                 path.c_str(), dlerror());
        return false;
    }
    m_detectAutoEx = reinterpret_cast<decltype(m_detectAutoEx)>(dlsym(m_handle, "ReDetectAutoEx"));
    m_correctAuto = reinterpret_cast<decltype(m_correctAuto)>(dlsym(m_handle, "ReCorrectAuto"));
    m_correctRegions =
        reinterpret_cast<decltype(m_correctRegions)>(dlsym(m_handle, "ReCorrectRegions"));
    m_listEmpty = reinterpret_cast<decltype(m_listEmpty)>(dlsym(m_handle, "ReListEmpty"));
    if (!available()) {
        qWarning("red-eye library %s lacks an entry: red-eye correction is off", path.c_str());
        return false;
    }
    return true;
}

void RedEyeLibrary::close() {
    // The pointers lead into the unloaded code, so they are cleared with the handle; a second
    // close() then does nothing.
    if (m_handle) dlclose(m_handle);
    m_handle = nullptr;
    m_detectAutoEx = nullptr;
    m_correctAuto = nullptr;
    m_correctRegions = nullptr;
    m_listEmpty = nullptr;
}

bool RedEyeLibrary::available() const {
    // ReCorrectAuto is not required: without it only fnReCorrectAuto answers kRedEyeMissing.
    return m_handle && m_detectAutoEx && m_correctRegions && m_listEmpty;
}

unsigned RedEyeLibrary::fnReDetectAutoEx(const RE_IMAGE* image, RE_EXTRA_INFO* extra,
                                         const RE_ROI* roi, RE_PROGRESS progress, void* user,
                                         unsigned flags, RE_LIST* list) const {
    if (!m_handle || !m_detectAutoEx) return kRedEyeMissing;
    return m_detectAutoEx(image, extra, roi, progress, user, flags, list);
}

unsigned RedEyeLibrary::fnReCorrectAuto(RE_IMAGE* image, const RE_ROI* roi, RE_PROGRESS progress,
                                        void* user, unsigned flags, unsigned reserved) const {
    if (!m_handle || !m_correctAuto) return kRedEyeMissing;
    return m_correctAuto(image, roi, progress, user, flags, reserved);
}

unsigned RedEyeLibrary::fnReCorrectRegions(RE_IMAGE* image, RE_LIST* list, RE_PROGRESS progress,
                                           void* user, unsigned flags) const {
    if (!m_handle || !m_correctRegions) return kRedEyeMissing;
    return m_correctRegions(image, list, progress, user, flags);
}

unsigned RedEyeLibrary::fnReListEmpty(RE_LIST* list) const {
    if (!m_handle || !m_listEmpty) return kRedEyeMissing;
    return m_listEmpty(list);
}
