#include "ParamFunctions.h"

#include <cstring>

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

LMV_GUID zeroGuid() {
    LMV_GUID guid;
    std::memset(&guid, 0, sizeof guid);
    return guid;
}

std::string stringFromGuid(LMV_GUID guid) {
    static const char digits[] = "0123456789abcdef";
    std::string text(32, '0');
    for (int i = 0; i < 16; ++i) {
        text[2 * i] = digits[guid.bytes[i] >> 4];
        text[2 * i + 1] = digits[guid.bytes[i] & 0xF];
    }
    return text;
}

LMV_GUID guidFromString(const std::string& text) {
    LMV_GUID guid = zeroGuid();
    if (text.size() < 32)
        return guid;
    for (int i = 0; i < 16; ++i) {
        const int high = hexDigit(text[2 * i]);
        const int low = hexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return zeroGuid();
        guid.bytes[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return guid;
}

bool operator==(const LMV_GUID& a, const LMV_GUID& b) {
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

bool operator!=(const LMV_GUID& a, const LMV_GUID& b) {
    return !(a == b);
}

bool isZeroGuid(const LMV_GUID& guid) {
    return guid == zeroGuid();
}
