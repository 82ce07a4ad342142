// The fields of the correction field table with their group, name, place and type, for tests
// that walk them, and setting one of them on a layer.
#ifndef KESTRUM_TESTS_FIELD_TABLE_SUPPORT_H
#define KESTRUM_TESTS_FIELD_TABLE_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "LMVParams.h"

namespace field_table {

struct Member {
    const char* group;
    const char* name;
    size_t offset;
    char type;  // 'B' bool, 'I' 32-bit integer, ...
};

inline const std::vector<Member>& members() {
#define MEMBER(type, name, run, xml, row, dflt, max, scale, group, compare, ...) \
    Member{#group, #name, offsetof(LMVParams, name), #type[0]},
    static const std::vector<Member> all = {LMV_PARAM_FIELDS(MEMBER)};
#undef MEMBER
    return all;
}

// Sets a bool ('B') field on when `value` is not 0, an integer ('I') one to `value`.
inline void setField(LMVParams& p, const Member& m, int32_t value) {
    char* at = reinterpret_cast<char*>(&p) + m.offset;
    if (m.type == 'B') {
        const bool on = value != 0;
        std::memcpy(at, &on, sizeof on);
    } else {
        std::memcpy(at, &value, sizeof value);
    }
}

}  // namespace field_table

#endif
