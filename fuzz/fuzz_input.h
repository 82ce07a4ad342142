// Shared by the fuzz targets: the input as a file, for readers that take a path.
#ifndef KESTRUM_FUZZ_INPUT_H
#define KESTRUM_FUZZ_INPUT_H

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// A file holding the input, removed when this goes out of scope. `suffix` gives readers that
// look at the extension the one they expect.
class FuzzFile {
public:
    FuzzFile(const uint8_t* data, size_t size, const char* suffix = "") {
        const char* tmp = std::getenv("TMPDIR");
        m_path = std::string(tmp && *tmp ? tmp : "/tmp") + "/kestrum_fuzz_XXXXXX" + suffix;
        const int fd = mkstemps(&m_path[0], int(std::string(suffix).size()));
        if (fd < 0) std::abort();
        for (size_t done = 0; done < size;) {
            const ssize_t n = write(fd, data + done, size - done);
            if (n <= 0) std::abort();
            done += size_t(n);
        }
        close(fd);
    }
    ~FuzzFile() { unlink(m_path.c_str()); }
    const std::string& path() const { return m_path; }
    const char* c_str() const { return m_path.c_str(); }

private:
    std::string m_path;
};

// The input as a NUL-terminated text.
inline std::string fuzzText(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

#endif
