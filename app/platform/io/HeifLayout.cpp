/*
 * Reads the item structure of a HEIF file without decoding any picture data. The top-level boxes
 * are walked in the file until the meta box is found, whose payload is loaded whole and then
 * parsed in memory through nested bounds-checked readers into tables keyed by item id. Those
 * tables are joined only after the whole meta box is parsed, so the order of its child boxes does
 * not matter. The result is the size of the primary item followed by those of its tiles, plus the
 * canvas size when the primary item is a grid.
 */
#include "HeifLayout.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>

#include "FileChecks.h"

namespace {

// 16 MiB. The size comes from the file, so it is checked against this cap before memory is taken
// for the payload.
constexpr uint64_t kMaxMetaBytes = uint64_t(16) << 20;

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// Big-endian reader over one box's payload; any read past the end sets `bad`.
struct Reader {
    // Borrowed bytes: they must outlive the reader and every child reader cut from it.
    const uint8_t* p;
    size_t size, at = 0;
    bool bad = false;
    // Reads 0 to 8 bytes as one number: 01 02 gives 258. A width of 0 yields 0 without moving,
    // which the item locations need for fields they leave out. A failed read jumps to the end, so
    // loops that test more() or `bad` stop.
    uint64_t u(int bytes) {
        if (bytes == 0) return 0;
        if (bytes < 0 || at > size || size - at < size_t(bytes)) {
            bad = true;
            at = size;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v = (v << 8) | p[at++];
        return v;
    }
    // A read past the end gives four zero characters, which match none of the types compared here.
    std::string fourcc() {
        const uint64_t v = u(4);
        std::string s(4, ' ');
        for (int i = 0; i < 4; ++i) s[i] = char((v >> (24 - 8 * i)) & 0xFF);
        return s;
    }
    bool more() const { return !bad && at < size; }
};

struct Box {
    std::string type;
    Reader body;
};

// The next child box of `r`, or false at the end or on a broken header.
bool nextBox(Reader& r, Box* box) {
    if (!r.more()) return false;
    const size_t start = r.at;
    // The size counts the header too. A value of 1 means a 64-bit size follows the type, and 0
    // means the box runs to the end of its parent.
    uint64_t size = r.u(4);
    box->type = r.fourcc();
    if (size == 1)
        size = r.u(8);
    else if (size == 0)
        size = r.size - start;
    const size_t header = r.at - start;
    // A size below the header's 8 or 16 bytes would wrap around in the subtraction that sizes the
    // body.
    if (r.bad || size < header || size > r.size - start) {
        r.bad = true;
        return false;
    }
    box->body = Reader{r.p + r.at, size_t(size - header)};
    // The parent steps over the whole child however much of its body gets read, so unknown boxes
    // are skipped. With a size of 20 at offset 0, the body has 12 bytes and the next box starts at
    // 20.
    r.at = start + size_t(size);
    return true;
}

struct Extent {
    uint64_t offset, length;
};

struct Location {
    int method = 0;  // 0: file offsets, 1: inside idat
    std::vector<Extent> extents;
};

bool parseIloc(Reader r, std::map<uint32_t, Location>* out) {
    const int version = int(r.u(1));
    r.u(3);
    const int sizes = int(r.u(2));
    // Four field widths in bytes, one per nibble: 0x4400 means 4-byte offsets and lengths, with no
    // base offset and no extent index.
    const int offsetSize = sizes >> 12, lengthSize = (sizes >> 8) & 15,
              baseSize = (sizes >> 4) & 15, indexSize = version >= 1 ? sizes & 15 : 0;
    const uint64_t count = r.u(version < 2 ? 2 : 4);
    // The count is only a claim by the file; a read past the end ends the loop early.
    for (uint64_t i = 0; i < count && !r.bad; ++i) {
        const uint32_t id = uint32_t(r.u(version < 2 ? 2 : 4));
        Location loc;
        if (version >= 1) loc.method = int(r.u(2) & 15);
        r.u(2);
        const uint64_t base = r.u(baseSize);
        const uint64_t extents = r.u(2);
        for (uint64_t e = 0; e < extents && !r.bad; ++e) {
            r.u(indexSize);
            const uint64_t offset = r.u(offsetSize);
            loc.extents.push_back({base + offset, r.u(lengthSize)});
        }
        (*out)[id] = loc;
    }
    return !r.bad;
}

// The bytes of one item (at most `limit`), from idat or from the file.
bool itemBytes(const Location& loc, const Reader& idat, FILE* file, size_t limit,
               std::string* out) {
    out->clear();
    for (const Extent& e : loc.extents) {
        // A length of 0 asks for all that the limit still allows. With a limit of 12, two extents
        // of 8 bytes give 8 and then 4.
        const uint64_t want = std::min<uint64_t>(e.length ? e.length : limit, limit - out->size());
        if (loc.method == 1) {
            if (e.offset > idat.size || want > idat.size - e.offset) return false;
            out->append(reinterpret_cast<const char*>(idat.p + e.offset), size_t(want));
        } else if (loc.method == 0) {
            std::string chunk(size_t(want), '\0');
            if (e.offset > uint64_t(INT64_MAX) || fseeko(file, off_t(e.offset), SEEK_SET) != 0)
                return false;
            // A short read is kept rather than refused, so callers must check how many bytes they
            // got.
            chunk.resize(std::fread(&chunk[0], 1, chunk.size(), file));
            *out += chunk;
        } else {
            return false;
        }
        if (out->size() >= limit) break;
    }
    return true;
}

// The header of the next top-level box; false at the end of the file or on a broken header.
bool nextTopBox(FILE* file, uint64_t* size, std::string* type, uint64_t* header) {
    uint8_t head[16];
    if (std::fread(head, 1, 8, file) != 8) return false;
    Reader h{head, 8};
    *size = h.u(4);
    *type = h.fourcc();
    *header = 8;
    if (*size == 1) {
        if (std::fread(head + 8, 1, 8, file) != 8) return false;
        Reader l{head + 8, 8};
        *size = l.u(8);
        *header = 16;
    }
    // Size 0, a box that runs to the end of the file, passes here and is left to the caller.
    return *size == 0 || *size >= *header;
}

// Finds the top-level meta box and loads its payload into `meta` (left empty when there is none).
bool loadMetaBox(FILE* file, std::string* meta, std::string* why) {
    uint64_t size = 0, header = 0;
    std::string type;
    while (nextTopBox(file, &size, &type, &header)) {
        if (type == "meta") {
            if (size == 0 || size - header > kMaxMetaBytes)
                return *why = "the HEIF meta box is missing or too large", false;
            meta->resize(size_t(size - header));
            if (std::fread(&(*meta)[0], 1, meta->size(), file) != meta->size())
                return *why = "the HEIF meta box is cut short", false;
            return true;
        }
        // The position is just past the header, so only the payload is skipped. Nothing can follow
        // a box of size 0. Ending without a meta box still returns true, and the caller detects it
        // by the empty payload.
        if (size == 0 || fseeko(file, off_t(size - header), SEEK_CUR) != 0) break;
    }
    return true;
}

// What the meta box says about the items.
struct MetaItems {
    uint32_t primary = 0;
    std::map<uint32_t, std::string> types;
    std::map<uint32_t, Location> locations;
    std::map<uint32_t, std::vector<uint32_t>> tiles;
    std::vector<std::pair<int64_t, int64_t>> properties;  // ispe per property index, else 0 x 0
    std::map<uint32_t, std::vector<uint32_t>> associations;
    // Points into the loaded meta payload, which must therefore stay alive and unchanged while
    // items are read.
    Reader idat{nullptr, 0};
};

uint32_t parsePitm(Reader& r) {
    const int version = int(r.u(1));
    r.u(3);
    return uint32_t(r.u(version == 0 ? 2 : 4));
}

void parseIinf(Reader& r, std::map<uint32_t, std::string>* types) {
    const int version = int(r.u(1));
    r.u(3);
    r.u(version == 0 ? 2 : 4);
    Box infe;
    // The entry count was skipped: the loop runs to the end of the box instead.
    while (nextBox(r, &infe)) {
        if (infe.type != "infe") continue;
        const int v = int(infe.body.u(1));
        infe.body.u(3);
        // Entries before version 2 are not laid out with the id and four-character type read
        // below.
        if (v < 2) continue;
        const uint32_t id = uint32_t(infe.body.u(v == 2 ? 2 : 4));
        infe.body.u(2);
        (*types)[id] = infe.body.fourcc();
    }
}

void parseIref(Reader& r, std::map<uint32_t, std::vector<uint32_t>>* tiles) {
    const int version = int(r.u(1));
    r.u(3);
    const int idBytes = version == 0 ? 2 : 4;
    Box ref;
    while (nextBox(r, &ref)) {
        const uint32_t from = uint32_t(ref.body.u(idBytes));
        const uint64_t count = ref.body.u(2);
        for (uint64_t i = 0; i < count && !ref.body.bad; ++i) {
            const uint32_t to = uint32_t(ref.body.u(idBytes));
            // Targets keep their order in the file. Other reference types are read through but not
            // stored.
            if (ref.type == "dimg") (*tiles)[from].push_back(to);
        }
    }
}

void parseIpco(Reader& r, std::vector<std::pair<int64_t, int64_t>>* properties) {
    Box property;
    while (nextBox(r, &property)) {
        int64_t w = 0, h = 0;
        if (property.type == "ispe") {
            property.body.u(4);
            w = int64_t(property.body.u(4));
            h = int64_t(property.body.u(4));
        }
        // Every property gets an entry, even one that is not a size, because associations refer to
        // properties by position.
        properties->push_back({w, h});
    }
}

void parseIpma(Reader& a, std::map<uint32_t, std::vector<uint32_t>>* associations) {
    const int version = int(a.u(1));
    const int flags = int(a.u(3));
    const int indexBytes = flags & 1 ? 2 : 1;
    // The top bit of each association is a flag, not part of the index: 0x83 refers to property 3.
    const uint64_t indexMask = flags & 1 ? 0x7FFF : 0x7F;
    const uint64_t entries = a.u(4);
    for (uint64_t i = 0; i < entries && !a.bad; ++i) {
        const uint32_t id = uint32_t(a.u(version < 1 ? 2 : 4));
        const uint64_t count = a.u(1);
        for (uint64_t k = 0; k < count && !a.bad; ++k)
            (*associations)[id].push_back(uint32_t(a.u(indexBytes) & indexMask));
    }
}

void parseIprp(Reader& r, MetaItems* items) {
    Box child;
    while (nextBox(r, &child)) {
        if (child.type == "ipco")
            parseIpco(child.body, &items->properties);
        else if (child.type == "ipma")
            parseIpma(child.body, &items->associations);
    }
}

bool parseMeta(const std::string& meta, MetaItems* items, std::string* why) {
    Reader m{reinterpret_cast<const uint8_t*>(meta.data()), meta.size()};
    m.u(4);  // version and flags
    Box box;
    while (nextBox(m, &box)) {
        Reader& r = box.body;
        if (box.type == "pitm") {
            items->primary = parsePitm(r);
        } else if (box.type == "iinf") {
            parseIinf(r, &items->types);
        } else if (box.type == "iloc") {
            // Broken locations fail the whole parse. In the other child boxes a short read just
            // ends that box, and what was read before it is kept.
            if (!parseIloc(r, &items->locations))
                return *why = "the HEIF item locations are broken", false;
        } else if (box.type == "idat") {
            items->idat = r;
        } else if (box.type == "iref") {
            parseIref(r, &items->tiles);
        } else if (box.type == "iprp") {
            parseIprp(r, items);
        }
    }
    if (m.bad) return *why = "the HEIF boxes are broken", false;
    return true;
}

// The last positive ispe associated with an item, else 0 x 0.
std::pair<int64_t, int64_t> ispeOf(MetaItems& items, uint32_t id) {
    std::pair<int64_t, int64_t> size{0, 0};
    // Indices count from 1, and 0 means no property. The lookup adds an empty list for an unknown
    // id, which is why `items` is not const.
    for (uint32_t index : items.associations[id])
        if (index >= 1 && index <= items.properties.size() && items.properties[index - 1].first > 0)
            size = items.properties[index - 1];
    return size;
}

bool readGrid(MetaItems& items, FILE* file, HeifLayout* layout, std::string* why) {
    const uint32_t primary = items.primary;
    layout->grid = true;
    std::string data;
    // A description takes 8 bytes with 2-byte canvas fields and 12 with 4-byte ones, hence the
    // minimum and the limit.
    if (!items.locations.count(primary) ||
        !itemBytes(items.locations[primary], items.idat, file, 12, &data) || data.size() < 8)
        return *why = "the HEIF grid has no description", false;
    Reader g{reinterpret_cast<const uint8_t*>(data.data()), data.size()};
    g.u(1);
    const int fieldBytes = (g.u(1) & 1) ? 4 : 2;
    // Both are stored less one: bytes 1 and 2 mean 2 rows by 3 columns, so exactly 6 tiles must be
    // referenced.
    const uint64_t rows = g.u(1) + 1, columns = g.u(1) + 1;
    layout->canvasWidth = int64_t(g.u(fieldBytes));
    layout->canvasHeight = int64_t(g.u(fieldBytes));
    if (g.bad) return *why = "the HEIF grid description is cut short", false;
    if (items.tiles[primary].size() != rows * columns)
        return *why = "the HEIF grid does not have its tiles", false;
    return true;
}

}  // namespace

// The layout is reset first, but a failure in the grid description leaves it partly filled; use it
// only when true is returned.
bool readHeifLayout(const std::string& path, HeifLayout* layout, std::string* why) {
    *layout = HeifLayout{};
    std::unique_ptr<FILE, FileCloser> file(filecheck::fopenRegular(path, why));
    if (!file) return false;
    std::string meta;
    if (!loadMetaBox(file.get(), &meta, why)) return false;
    if (meta.empty()) return *why = "the HEIF file has no meta box", false;

    MetaItems items;
    if (!parseMeta(meta, &items, why)) return false;
    const uint32_t primary = items.primary;
    if (items.types.find(primary) == items.types.end())
        return *why = "the HEIF primary item is missing", false;

    // The primary item's size is entry 0, and the tiles follow in reference order. An item without
    // a usable size still adds 0 x 0, which keeps the positions aligned.
    layout->itemSizes.push_back(ispeOf(items, primary));
    if (items.types[primary] == "grid" && !readGrid(items, file.get(), layout, why)) return false;
    for (uint32_t tile : items.tiles[primary]) layout->itemSizes.push_back(ispeOf(items, tile));
    return true;
}
