// Opening files that come from outside for reading: only a regular file (or a symbolic link to
// one) is read, and finding that out never blocks, so a named pipe, a device, a socket or a
// folder given as a picture, preset or look gets a refusal that names it instead of a hang.
// Plain C++ (no Qt), shared by the program and the command-line corrector.
#ifndef KESTRUM_FILECHECKS_H
#define KESTRUM_FILECHECKS_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace filecheck {

// Why `path` cannot be read as a file ("a folder, not a file", "No such file or directory"),
// for the caller to give after the file's name; empty when it is a regular file. Looks at the
// entry only (stat), never opens it.
std::string whyNotRegular(const std::string& path);

// Opens `path` read-only when it is a regular file: the open does not wait for a writer or a
// device, and the kind is checked on the opened descriptor, so what is read is what was
// checked. Returns the descriptor (blocking again, closed on exec) or -1 with the reason in
// `why` (as whyNotRegular gives it); `size` receives the file's size in bytes.
int openRegular(const std::string& path, std::string* why = nullptr, int64_t* size = nullptr);

// The same as a stdio stream opened "rb"; null with the reason on failure.
FILE* fopenRegular(const std::string& path, std::string* why = nullptr, int64_t* size = nullptr);

}  // namespace filecheck

#endif
