// SPDX-License-Identifier: Apache-2.0
#pragma once
// A temporary prefix holding this build as `cmake --install` lays it out. The prefix is made in
// the temporary folder and removed, with everything in it, when the object goes away.

#include <filesystem>
#include <string>

class InstalledPrefix {
public:
    // Installs the build tree `buildDir` with `cmake`; `config` may be empty.
    InstalledPrefix(const std::string& cmake, const std::string& buildDir,
                    const std::string& config);
    ~InstalledPrefix();
    InstalledPrefix(const InstalledPrefix&) = delete;
    InstalledPrefix& operator=(const InstalledPrefix&) = delete;

    bool Installed() const { return m_installed; }
    // What `cmake --install` printed, for failure messages.
    const std::string& Log() const { return m_log; }
    const std::filesystem::path& Root() const { return m_root; }
    // A scratch folder beside the prefix, e.g. for a data directory.
    const std::filesystem::path& Scratch() const { return m_scratch; }
    std::filesystem::path operator/(const std::string& relative) const { return m_root / relative; }

private:
    std::filesystem::path m_base;
    std::filesystem::path m_root;
    std::filesystem::path m_scratch;
    bool m_installed = false;
    std::string m_log;
};
