/*
 * Saves a landmark model's numbers as a raw byte image tied to one source file, and loads them
 * back only while that source is unchanged. Writing goes through Writer and reading through
 * Reader, and both must visit the parts in the same order: header, initial shape, forests, anchor
 * indices, deltas, end mark. Variable-length parts are preceded by a 64-bit count, which Reader
 * checks against the bytes left before anything is sized from it. Numbers are copied in the
 * machine's own byte order, with no conversion. The model can also be filled from dlib's own
 * serialised stream, and compared bit for bit.
 */
#include "landmark_model.h"

#include <sys/stat.h>

#include <cstring>

namespace lmvfaces {

namespace {

// The arrays hold exactly eight bytes with no terminating zero, so sizeof gives the length written
// and compared. Changing a byte here makes existing copies unreadable.
const char kMagic[8] = {'L', 'M', 'V', 'L', 'M', '6', '8', 1};
const char kEnd[8] = {'L', 'M', 'V', 'E', 'N', 'D', 0, 0};

struct SourceStamp {
    uint64_t size = 0;
    int64_t seconds = 0;
    int64_t nanoseconds = 0;
};

// Fills the stamp only on success; an empty path or a failed stat leaves it as it was.
bool stampOf(const std::string& path, SourceStamp* stamp) {
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0) return false;
    stamp->size = uint64_t(st.st_size);
    stamp->seconds = int64_t(st.st_mtim.tv_sec);
    stamp->nanoseconds = int64_t(st.st_mtim.tv_nsec);
    return true;
}

class Writer {
public:
    explicit Writer(std::ostream& out) : m_out(out) {}
    void bytes(const void* data, size_t size) {
        m_out.write(static_cast<const char*>(data), std::streamsize(size));
    }
    void count(uint64_t n) { bytes(&n, sizeof n); }
    // The width in the file is that of the argument's type, so callers must pass a type whose size
    // matches what the reader asks for.
    template <typename T>
    void value(T v) {
        bytes(&v, sizeof v);
    }
    void floats(const float* data, size_t n) {
        count(n);
        bytes(data, n * sizeof(float));
    }

private:
    std::ostream& m_out;
};

// Walks a block of memory it does not own, which must outlive it. Failure is sticky: once a read
// fails, later ones fail too, so a chain of reads can stop at the first false.
class Reader {
public:
    Reader(const char* bytes, size_t size) : m_at(bytes), m_end(bytes + size) {}
    bool bytes(void* to, size_t size) {
        // Compares the size with what remains rather than adding it to the pointer, so a huge size
        // cannot wrap past the end. On failure nothing is copied and the position stays put.
        if (!m_ok || size_t(m_end - m_at) < size) return m_ok = false;
        std::memcpy(to, m_at, size);
        m_at += size;
        return true;
    }
    // A count no larger than the bytes left could hold at `each` bytes an item.
    bool count(uint64_t* n, size_t each) {
        if (!bytes(n, sizeof *n)) return false;
        // Dividing avoids the overflow that multiplying a huge count could cause. With 50 bytes
        // left and 20 an item, the limit is 2, so a count of 3 fails.
        if (each > 0 && *n > uint64_t(m_end - m_at) / each) return m_ok = false;
        return true;
    }
    template <typename T>
    bool value(T* v) {
        return bytes(v, sizeof *v);
    }
    bool floats(float* to, uint64_t expected) {
        uint64_t n = 0;
        // The caller has sized its buffer for `expected` floats, so any other stored count must
        // fail before the copy.
        if (!count(&n, sizeof(float)) || n != expected) return m_ok = false;
        return bytes(to, size_t(n) * sizeof(float));
    }
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_at == m_end; }

private:
    const char* m_at;
    const char* m_end;
    bool m_ok = true;
};

}  // namespace

// Sizes are compared before elements at each level, so the indexing into `other` stays in range.
bool LandmarkModel::operator==(const LandmarkModel& other) const {
    // Compares bits, not values: 0.0 and -0.0 differ, while a NaN equals an identical NaN. The
    // size test comes first because an empty matrix has no element 0 to point at.
    const auto sameMatrix = [](const dlib::matrix<float, 0, 1>& a,
                               const dlib::matrix<float, 0, 1>& b) {
        return a.size() == b.size() &&
               (a.size() == 0 || std::memcmp(&a(0), &b(0), sizeof(float) * a.size()) == 0);
    };
    if (!sameMatrix(initialShape, other.initialShape) || forests.size() != other.forests.size() ||
        anchorIndices != other.anchorIndices || deltas.size() != other.deltas.size())
        return false;
    for (size_t level = 0; level < deltas.size(); ++level) {
        if (deltas[level].size() != other.deltas[level].size()) return false;
        for (size_t i = 0; i < deltas[level].size(); ++i)
            if (std::memcmp(&deltas[level][i].x(), &other.deltas[level][i].x(), sizeof(float)) ||
                std::memcmp(&deltas[level][i].y(), &other.deltas[level][i].y(), sizeof(float)))
                return false;
    }
    for (size_t level = 0; level < forests.size(); ++level) {
        if (forests[level].size() != other.forests[level].size()) return false;
        for (size_t t = 0; t < forests[level].size(); ++t) {
            const dlib::impl::regression_tree& a = forests[level][t];
            const dlib::impl::regression_tree& b = other.forests[level][t];
            if (a.splits.size() != b.splits.size() || a.leaf_values.size() != b.leaf_values.size())
                return false;
            for (size_t s = 0; s < a.splits.size(); ++s)
                if (a.splits[s].idx1 != b.splits[s].idx1 || a.splits[s].idx2 != b.splits[s].idx2 ||
                    std::memcmp(&a.splits[s].thresh, &b.splits[s].thresh, sizeof(float)))
                    return false;
            for (size_t l = 0; l < a.leaf_values.size(); ++l)
                if (!sameMatrix(a.leaf_values[l], b.leaf_values[l])) return false;
        }
    }
    return true;
}

// The stream is sequential, so the fields must be read in this order. If dlib throws partway, the
// model keeps whatever was already read.
void readDlibModel(std::istream& in, LandmarkModel* model) {
    int version = 0;
    dlib::deserialize(version, in);
    if (version != 1)
        throw dlib::serialization_error(
            "Unexpected version found while deserializing dlib::shape_predictor.");
    dlib::deserialize(model->initialShape, in);
    dlib::deserialize(model->forests, in);
    dlib::deserialize(model->anchorIndices, in);
    dlib::deserialize(model->deltas, in);
}

bool writeRawModel(const LandmarkModel& model, const std::string& sourcePath, std::ostream& out) {
    SourceStamp stamp;
    // The source must be readable by stat at this point; otherwise nothing is written at all.
    if (!stampOf(sourcePath, &stamp)) return false;
    Writer w(out);
    w.bytes(kMagic, sizeof kMagic);
    w.value(stamp.size);
    w.value(stamp.seconds);
    w.value(stamp.nanoseconds);
    w.count(sourcePath.size());
    w.bytes(sourcePath.data(), sourcePath.size());
    w.floats(&model.initialShape(0), size_t(model.initialShape.size()));
    w.count(model.forests.size());
    for (const std::vector<dlib::impl::regression_tree>& level : model.forests) {
        w.count(level.size());
        for (const dlib::impl::regression_tree& tree : level) {
            w.count(tree.splits.size());
            for (const dlib::impl::split_feature& split : tree.splits) {
                // The width of unsigned long varies between platforms, so indices are widened to
                // 64 bits to keep the layout fixed.
                w.value(uint64_t(split.idx1));
                w.value(uint64_t(split.idx2));
                w.value(split.thresh);
            }
            w.count(tree.leaf_values.size());
            // An empty leaf has no element to point at; it is stored as a zero count followed by
            // no data.
            for (const dlib::matrix<float, 0, 1>& leaf : tree.leaf_values)
                w.floats(leaf.size() ? &leaf(0) : nullptr, size_t(leaf.size()));
        }
    }
    w.count(model.anchorIndices.size());
    for (const std::vector<unsigned long>& level : model.anchorIndices) {
        w.count(level.size());
        for (unsigned long index : level) w.value(uint64_t(index));
    }
    w.count(model.deltas.size());
    for (const std::vector<dlib::vector<float, 2>>& level : model.deltas) {
        w.count(level.size());
        for (const dlib::vector<float, 2>& d : level) {
            w.value(d.x());
            w.value(d.y());
        }
    }
    w.bytes(kEnd, sizeof kEnd);
    // The stream remembers an earlier failed write, so one test here covers them all.
    return bool(out);
}

namespace {

// The header: the magic, and the stamp and path of the source it was made from, which must be
// the source as it is now.
bool readRawHeader(Reader& r, const std::string& sourcePath, const SourceStamp& now) {
    char magic[sizeof kMagic];
    SourceStamp made;
    uint64_t pathSize = 0;
    if (!r.bytes(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0 ||
        !r.value(&made.size) || !r.value(&made.seconds) || !r.value(&made.nanoseconds) ||
        !r.count(&pathSize, 1))
        return false;
    // The count was checked at one byte an item, so this allocation cannot exceed the bytes left.
    std::string path(size_t(pathSize), '\0');
    // The path is compared as text: the same file reached by another spelling of its path does not
    // match.
    return r.bytes(&path[0], path.size()) && path == sourcePath && made.size == now.size &&
           made.seconds == now.seconds && made.nanoseconds == now.nanoseconds;
}

// Counts are read twice: the first look sizes the matrix, the floats check it.
bool readMatrix(Reader& r, dlib::matrix<float, 0, 1>* m) {
    uint64_t length = 0;
    // Copying the Reader copies its position, so peeking leaves `r` in front of the count. For 136
    // floats, the peek sees 136, then `r` reads the 8-byte count again and 544 bytes of data.
    Reader peek = r;
    if (!peek.count(&length, sizeof(float))) return false;
    m->set_size(long(length));
    return r.floats(length ? &(*m)(0) : nullptr, length);
}

bool readTree(Reader& r, dlib::impl::regression_tree& tree) {
    uint64_t n = 0;
    // A split takes 20 bytes in the file: two 8-byte indices and a 4-byte threshold. This must
    // change along with what the writer stores for a split.
    if (!r.count(&n, 20)) return false;
    tree.splits.resize(size_t(n));
    for (dlib::impl::split_feature& split : tree.splits) {
        uint64_t a = 0, b = 0;
        if (!r.value(&a) || !r.value(&b) || !r.value(&split.thresh)) return false;
        split.idx1 = (unsigned long)a;
        split.idx2 = (unsigned long)b;
    }
    // A leaf takes at least the 8 bytes of its own count, even when empty, so that is the smallest
    // size to check against.
    if (!r.count(&n, sizeof(uint64_t))) return false;
    tree.leaf_values.resize(size_t(n));
    for (dlib::matrix<float, 0, 1>& leaf : tree.leaf_values)
        if (!readMatrix(r, &leaf)) return false;
    return true;
}

bool readForests(Reader& r, std::vector<std::vector<dlib::impl::regression_tree>>& forests) {
    uint64_t n = 0;
    // Each level starts with its own 8-byte count, which bounds how many levels the remaining
    // bytes could hold.
    if (!r.count(&n, sizeof(uint64_t))) return false;
    forests.resize(size_t(n));
    for (std::vector<dlib::impl::regression_tree>& level : forests) {
        if (!r.count(&n, sizeof(uint64_t))) return false;
        level.resize(size_t(n));
        for (dlib::impl::regression_tree& tree : level)
            if (!readTree(r, tree)) return false;
    }
    return true;
}

bool readAnchors(Reader& r, std::vector<std::vector<unsigned long>>& anchors) {
    uint64_t n = 0;
    if (!r.count(&n, sizeof(uint64_t))) return false;
    anchors.resize(size_t(n));
    for (std::vector<unsigned long>& level : anchors) {
        if (!r.count(&n, sizeof(uint64_t))) return false;
        level.resize(size_t(n));
        for (unsigned long& index : level) {
            uint64_t v = 0;
            if (!r.value(&v)) return false;
            index = (unsigned long)v;
        }
    }
    return true;
}

bool readDeltas(Reader& r, std::vector<std::vector<dlib::vector<float, 2>>>& deltas) {
    uint64_t n = 0;
    if (!r.count(&n, sizeof(uint64_t))) return false;
    deltas.resize(size_t(n));
    for (std::vector<dlib::vector<float, 2>>& level : deltas) {
        // A delta is stored as two floats, x then y, so 80 bytes left allow at most 10 of them.
        if (!r.count(&n, 2 * sizeof(float))) return false;
        level.resize(size_t(n));
        for (dlib::vector<float, 2>& d : level)
            if (!r.value(&d.x()) || !r.value(&d.y())) return false;
    }
    return true;
}

}  // namespace

bool readRawModel(const char* bytes, size_t size, const std::string& sourcePath,
                  LandmarkModel* model) {
    SourceStamp now;
    if (!bytes || !stampOf(sourcePath, &now)) return false;
    Reader r(bytes, size);
    if (!readRawHeader(r, sourcePath, now)) return false;
    // Filled separately and moved out only after the end mark has matched, so a failed read leaves
    // the caller's model untouched.
    LandmarkModel read;
    if (!readMatrix(r, &read.initialShape) || !readForests(r, read.forests) ||
        !readAnchors(r, read.anchorIndices) || !readDeltas(r, read.deltas))
        return false;
    char end[sizeof kEnd];
    // The end mark must be the last thing in the block: extra bytes after it are refused just as a
    // short copy is.
    if (!r.bytes(end, sizeof end) || std::memcmp(end, kEnd, sizeof kEnd) != 0 || !r.atEnd())
        return false;
    *model = std::move(read);
    return true;
}

}  // namespace lmvfaces
