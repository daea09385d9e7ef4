#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct ProgramResult {
    int status = -1;  // exit status, or -1 when it did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs a program with these arguments and extra environment entries
// ("NAME=value") and waits for it.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env = {});

}  // namespace testing_support
