// The item role under which the looks model carries its objects, and typed reads of it.
#ifndef KESTRUM_LOOKROLES_H
#define KESTRUM_LOOKROLES_H

#include <QModelIndex>
#include <QVariant>

#include "Look.h"
#include "LookGroup.h"

namespace lookroles {

const int kObjectRole = Qt::UserRole + 1;

// The look of a look row; null for any other index.
inline Look* lookAt(const QModelIndex& index) {
    const QVariant value = index.data(kObjectRole);
    return value.userType() == qMetaTypeId<Look*>() ? value.value<Look*>() : nullptr;
}

// The group of a group row; null for any other index.
inline LookGroup* groupAt(const QModelIndex& index) {
    const QVariant value = index.data(kObjectRole);
    return value.userType() == qMetaTypeId<LookGroup*>() ? value.value<LookGroup*>() : nullptr;
}

}  // namespace lookroles

#endif
