// Finding and running outside programs for the benchmark comparisons (never through a shell),
// and the process's resident memory.
#ifndef LMV_BENCH_PROCESS_H
#define LMV_BENCH_PROCESS_H

#include <string>
#include <vector>

// Full path of an executable on PATH, or empty.
std::string findOnPath(const char* name);
// Runs a program with its arguments; true when it exits with 0. `quiet` sends its standard
// output and error to /dev/null.
bool runProgram(const std::vector<std::string>& args, bool quiet = false);

// Creates a folder and every missing folder above it; false with errno set when one cannot be
// made or a part of the path is not a folder.
bool makePath(const std::string& path);

// A line of /proc/self/status in MB ("VmHWM", the resident peak since the last reset, or
// "VmRSS", resident now), or negative.
double statusMB(const char* key);
// Starts the resident peak anew at what is resident now; false when the kernel cannot.
bool resetResidentPeak();

#endif
