#include "FileChecks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace filecheck {

namespace {

// The refusal for an entry of kind `mode`; empty for a regular file.
std::string kindRefusal(mode_t mode) {
    const char* kind = nullptr;
    if (S_ISREG(mode)) return std::string();
    if (S_ISDIR(mode))
        kind = "a folder";
    else if (S_ISFIFO(mode))
        kind = "a named pipe";
    else if (S_ISSOCK(mode))
        kind = "a socket";
    else if (S_ISCHR(mode) || S_ISBLK(mode))
        kind = "a device";
    else
        return "not a regular file";
    return std::string(kind) + ", not a file";
}

std::string errnoRefusal(int error) {
    return std::strerror(error);
}

}  // namespace

std::string whyNotRegular(const std::string& path) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return errnoRefusal(path.empty() ? ENOENT : errno);
    return kindRefusal(st.st_mode);
}

int openRegular(const std::string& path, std::string* why, int64_t* size) {
    auto refuse = [why](std::string text) {
        if (why) *why = std::move(text);
        return -1;
    };
    if (path.empty()) return refuse(errnoRefusal(ENOENT));
    // O_NONBLOCK: opening a named pipe does not wait for a writer, nor a device for its line.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A socket cannot be opened at all; say what the entry is rather than the errno.
        const int error = errno;
        std::string kind = whyNotRegular(path);
        return refuse(!kind.empty() && kind != errnoRefusal(error) ? kind : errnoRefusal(error));
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return refuse(errnoRefusal(error));
    }
    std::string kind = kindRefusal(st.st_mode);
    if (!kind.empty()) {
        ::close(fd);
        return refuse(std::move(kind));
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (size) *size = int64_t(st.st_size);
    return fd;
}

FILE* fopenRegular(const std::string& path, std::string* why, int64_t* size) {
    const int fd = openRegular(path, why, size);
    if (fd < 0) return nullptr;
    FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        if (why) *why = errnoRefusal(errno);
        ::close(fd);
    }
    return file;
}

}  // namespace filecheck
