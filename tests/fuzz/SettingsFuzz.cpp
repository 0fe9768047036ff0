// SPDX-License-Identifier: Apache-2.0
// Fuzzes the settings file loaders: the input is written as all four files of a data directory
// and loaded the way start-up loads them. Each list must hold exactly the file's lines (LF or CR
// LF ends a line, a last line without one still counts), the rate must be the atoi value of the
// last line, and a save followed by a load must give back the same list and rate.
#include "core/AsciiCase.h"
#include "core/DataDirectory.h"
#include "core/SettingsStore.h"
#include "core/TextFile.h"
#include "tests/fuzz/FuzzInput.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path g_dir;

std::vector<std::string> ExpectedLines(std::string_view bytes) {
    std::vector<std::string> lines;
    while (!bytes.empty()) {
        const std::size_t lf = bytes.find('\n');
        std::string line(bytes.substr(0, lf));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        if (lf == std::string_view::npos)
            break;
        bytes.remove_prefix(lf + 1);
    }
    return lines;
}

// atoi as the C library reads a line, with the result held to int instead of overflowing.
int ExpectedRate(const std::string& line) {
    const std::string text = line.substr(0, line.find('\0'));
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

std::vector<std::string> Entries(const StringList& list) {
    return std::vector<std::string>(list.begin(), list.end());
}

void WriteFile(const char* name, std::string_view bytes) {
    std::ofstream out(g_dir / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* shm = "/dev/shm";
    std::string pattern =
        (fs::is_directory(shm) ? std::string(shm) : fs::temp_directory_path().string()) +
        "/tarvolk-fuzz-settings-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();
    g_dir = pattern;
    DataDirectory::SetOverride(g_dir.string());
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(g_dir, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> expected = ExpectedLines(bytes);
    for (const char* name : {SettingsFiles::kWebSites, SettingsFiles::kSearchWords,
                             SettingsFiles::kSearchRate, SettingsFiles::kEmailSettings})
        WriteFile(name, bytes);

    LoadWebSites();
    LoadSearchWords();
    LoadSearchRate();
    LoadEmailSettings();
    g_emailEnabled = 0;
    ApplyEmailSwitchRule();

    FUZZ_CHECK(Entries(g_webSites) == expected);
    FUZZ_CHECK(Entries(g_searchWords) == expected);
    FUZZ_CHECK(Entries(g_emailSettings) == expected);
    for (const std::string& line : expected)
        FUZZ_CHECK(ParseRate(line) == ExpectedRate(line));
    FUZZ_CHECK(g_searchRate.load() == (expected.empty() ? 0 : ExpectedRate(expected.back())));
    if (expected.size() >= 4) {
        FUZZ_CHECK(g_emailEnabled.load() ==
                   (AsciiCase::ToLower(expected[3]) == "email on" ? 1 : 0));
    } else {
        FUZZ_CHECK(g_emailEnabled.load() == 0);
    }

    // A save writes what a load gives back, entry for entry.
    FUZZ_CHECK(SaveWebSites());
    FUZZ_CHECK(SaveSearchRate());
    const int rate = g_searchRate.load();
    LoadWebSites();
    LoadSearchRate();
    FUZZ_CHECK(Entries(g_webSites) == expected);
    FUZZ_CHECK(g_searchRate.load() == rate);

    StringList direct;
    TextFile::ReadLines((g_dir / SettingsFiles::kSearchWords).string(), direct);
    FUZZ_CHECK(Entries(direct) == expected);
    return 0;
}
