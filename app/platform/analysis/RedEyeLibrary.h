// The red-eye library, opened by name from the program's library folder. Callers reach its
// four functions only through the wrappers, which answer kRedEyeMissing when the library or
// the function is missing and otherwise return the library's status (0 = success).
#ifndef KESTRUM_REDEYELIBRARY_H
#define KESTRUM_REDEYELIBRARY_H

#include <string>

#include "RedEye.h"

constexpr unsigned kRedEyeMissing = 0xC0000005u;

class RedEyeLibrary {
public:
    RedEyeLibrary() = default;
    ~RedEyeLibrary();
    RedEyeLibrary(const RedEyeLibrary&) = delete;
    RedEyeLibrary& operator=(const RedEyeLibrary&) = delete;

    static const char* fileName() { return "libRedEye.so"; }

    // Opens fileName() in the folder and looks up the four functions. Without the library
    // red-eye correction is off: a line is logged and false returned; nothing else fails.
    bool open(const std::string& folder);
    void close();
    // The library is open and offers detection, correction of regions and list emptying.
    bool available() const;

    unsigned fnReDetectAutoEx(const RE_IMAGE* image, RE_EXTRA_INFO* extra, const RE_ROI* roi,
                              RE_PROGRESS progress, void* user, unsigned flags,
                              RE_LIST* list) const;
    unsigned fnReCorrectAuto(RE_IMAGE* image, const RE_ROI* roi, RE_PROGRESS progress, void* user,
                             unsigned flags, unsigned reserved) const;
    unsigned fnReCorrectRegions(RE_IMAGE* image, RE_LIST* list, RE_PROGRESS progress, void* user,
                                unsigned flags) const;
    unsigned fnReListEmpty(RE_LIST* list) const;

private:
    void* m_handle = nullptr;
    decltype(&ReDetectAutoEx) m_detectAutoEx = nullptr;
    decltype(&ReCorrectAuto) m_correctAuto = nullptr;
    decltype(&ReCorrectRegions) m_correctRegions = nullptr;
    decltype(&ReListEmpty) m_listEmpty = nullptr;
};

#endif
