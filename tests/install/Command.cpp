// SPDX-License-Identifier: Apache-2.0
#include "tests/install/Command.h"

#include <array>
#include <cstdio>
#include <memory>

#include <sys/wait.h>

namespace Command {

// Runs a shell command through popen and quotes words for such commands. The exit status exists
// only once pclose has run, so Run lets the pipe go out of scope before it decodes rawStatus.
Result Run(const std::string& commandLine) {
    Result result;
    struct PipeCloser {
        int* status;
        void operator()(FILE* pipe) const { *status = ::pclose(pipe); }
    };
    int rawStatus = -1;
    {
        std::unique_ptr<FILE, PipeCloser> pipe(::popen(commandLine.c_str(), "r"),
                                               PipeCloser{&rawStatus});
        if (!pipe)
            return result;
        std::array<char, 4096> buffer{};
        std::size_t n = 0;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
            result.output.append(buffer.data(), n);
    }
    if (rawStatus != -1 && WIFEXITED(rawStatus))
        result.status = WEXITSTATUS(rawStatus);
    return result;
}

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        // A single quote cannot be escaped inside single quotes, so the word is closed, an escaped
        // quote added and the word reopened: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

} // namespace Command
