// Finding and running outside programs for the benchmark comparisons (never through a shell).
#ifndef LMV_BENCH_PROCESS_H
#define LMV_BENCH_PROCESS_H

#include <string>
#include <vector>

// Full path of an executable on PATH, or empty.
std::string findOnPath(const char* name);
// Runs a program with its arguments; true when it exits with 0.
bool runProgram(const std::vector<std::string>& args);

#endif
