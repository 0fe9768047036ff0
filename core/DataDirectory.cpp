// SPDX-License-Identifier: Apache-2.0
#include "core/DataDirectory.h"

#include <cstdlib>
#include <mutex>

namespace DataDirectory {

namespace {
// Works out the data directory afresh on each call, from the override, then the environment, then
// a platform default, and ends it with a slash so that file names can be appended directly. The
// mutex guards the override, which one thread may set while another asks for a path.
std::mutex g_overrideMutex;
std::string g_override;

std::string WithSlash(std::string dir) {
    // Empty text stays empty; a slash alone would name the root folder.
    if (!dir.empty() && dir.back() != '/'
#ifdef _WIN32
        && dir.back() != '\\'
#endif
    )
        dir += '/';
    return dir;
}

std::string FromEnvironment(const char* name) {
    // getenv gives null for an unset variable, so unset and empty are treated alike.
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}
} // namespace

std::string Path() {
    {
        std::lock_guard lock(g_overrideMutex);
        if (!g_override.empty())
            return WithSlash(g_override);
    }
    if (std::string dir = FromEnvironment("TARVOLK_DATA_DIR"); !dir.empty())
        return WithSlash(dir);
#ifdef _WIN32
    return "c:/Tarvolk/";
#else
    // The XDG rules ignore a relative XDG_CONFIG_HOME.
    if (std::string config = FromEnvironment("XDG_CONFIG_HOME");
        !config.empty() && config.front() == '/')
        return WithSlash(config) + "tarvolk/";
    if (std::string home = FromEnvironment("HOME"); !home.empty())
        return WithSlash(home) + ".config/tarvolk/";
    return "./.config/tarvolk/";
#endif
}

std::string FilePath(const std::string& fileName) {
    return Path() + fileName;
}

void SetOverride(const std::string& directory) {
    std::lock_guard lock(g_overrideMutex);
    g_override = directory;
}

} // namespace DataDirectory
