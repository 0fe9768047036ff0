// SPDX-License-Identifier: Apache-2.0
#include "tests/install/InstalledPrefix.h"

#include "tests/install/Command.h"

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

// Installs a build tree into a fresh temporary folder; a failed install leaves Installed() false
// and its output in Log(), and the destructor removes the folder.
InstalledPrefix::InstalledPrefix(const std::string& cmake, const std::string& buildDir,
                                 const std::string& config) {
    std::string pattern = (fs::temp_directory_path() / "tarvolk-install-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) {
        m_log = "could not make a temporary folder from " + pattern;
        // m_base stays empty here, which tells the destructor there is nothing to remove.
        return;
    }
    m_base = name.data();
    m_root = m_base / "prefix";
    m_scratch = m_base / "scratch";
    std::error_code ec;
    fs::create_directories(m_scratch, ec);

    std::string commandLine = Command::Quote(cmake) + " --install " + Command::Quote(buildDir) +
                              " --prefix " + Command::Quote(m_root.string());
    if (!config.empty())
        commandLine += " --config " + Command::Quote(config);
    // Merging stderr into stdout puts cmake's error messages in Log() too.
    const Command::Result result = Command::Run(commandLine + " 2>&1");
    m_log = result.output;
    m_installed = result.status == 0;
}

InstalledPrefix::~InstalledPrefix() {
    if (m_base.empty())
        return;
    // With an error_code, a failed removal is not thrown out of the destructor, which would
    // terminate the test program.
    std::error_code ec;
    fs::remove_all(m_base, ec);
}
