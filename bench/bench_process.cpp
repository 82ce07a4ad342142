/*
 * Searches PATH, starts child processes, creates folders and uses Linux's /proc/self for memory
 * figures. The functions share no state: findOnPath yields the path that runProgram needs, since
 * runProgram does no PATH search itself. To measure the peak of one stretch of work, call
 * resetResidentPeak before it and statusMB with "VmHWM" after it.
 */
#include "bench_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

extern char** environ;

std::string findOnPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // Equality lets a trailing colon count as one last empty entry, which means the current
    // folder: "/bin:" tries /bin, then ".".
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir =
            dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return std::string();
}

// Runs a program with its arguments (no shell); true when it exits with 0.
bool runProgram(const std::vector<std::string>& args, bool quiet) {
    std::vector<char*> argv;
    // The pointers borrow the strings in args, which outlive the spawn and the wait.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        // Must follow the open above, because it copies descriptor 1 as it then stands.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool makePath(const std::string& path) {
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    // Searching from 1 skips a leading slash: "/a/b" makes "/a", then "/a/b".
    for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        if (at == std::string::npos) break;
    }
    struct stat info {};
    // EEXIST is also what mkdir reports for a plain file, so the finished path is checked here.
    if (stat(path.c_str(), &info) != 0) return false;
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

// A line of /proc/self/status in MB ("VmHWM", the resident peak since the last reset, or
// "VmRSS", resident now), or negative.
double statusMB(const char* key) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    const std::string format = std::string(key) + ": %lf kB";
    double kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, format.c_str(), &kb) == 1) break;
    std::fclose(f);
    return kb / 1024.0;
}

// Starts the resident peak anew at what is resident now; false when the kernel cannot.
bool resetResidentPeak() {
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool ok = std::fputs("5", f) >= 0;
    // The text is buffered, so a refusal by the kernel may surface only in fclose.
    return std::fclose(f) == 0 && ok;
}
