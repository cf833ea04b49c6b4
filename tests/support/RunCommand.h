#pragma once

#include <cstdio>
#include <string>

namespace kelvorin {

// What a shell command prints on standard output (with 2>&1, its errors
// too); empty when it cannot be started.
inline std::string RunForOutput(const std::string& command)
{
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

}  // namespace kelvorin
