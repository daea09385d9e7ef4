// The floor for the start of a whole process: a C++ program that starts and
// ends as crossrace does (the same standard library, a line on stdout) and
// does nothing else.
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    std::string line = argc > 1 ? argv[1] : "floor";
    std::puts(line.c_str());
    return 0;
}
