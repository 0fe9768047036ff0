// SPDX-License-Identifier: Apache-2.0
// Fuzzes the reading of a cookie file, as --import-cookies reads one a user names: whatever the
// bytes, each cookie read must come back the same from the line it is written as, and a jar
// saved and loaded again must hold the same cookies.
#include "core/CookieJar.h"
#include "tests/fuzz/FuzzInput.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

bool Same(const Cookie& a, const Cookie& b) {
    return a.domain == b.domain && a.includeSubdomains == b.includeSubdomains && a.path == b.path &&
           a.secure == b.secure && a.expires == b.expires && a.name == b.name &&
           a.value == b.value && a.httpOnly == b.httpOnly;
}

fs::path Folder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "tarvolk-fuzz-cookies-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        return fs::path(pattern);
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const FuzzInput input(data, size);
    const fs::path file = Folder() / "export.txt";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(input.Rest().data(), static_cast<std::streamsize>(input.Rest().size()));
    }
    CookieJar jar;
    if (!jar.ImportFrom(file.string()))
        return 0;
    for (const Cookie& cookie : jar.Cookies()) {
        const std::optional<Cookie> again = Cookie::FromLine(cookie.ToLine());
        FUZZ_CHECK(again && Same(*again, cookie));
    }
    // Saving drops what has expired; a jar of only lasting cookies comes back whole.
    CookieJar lasting;
    for (Cookie cookie : jar.Cookies()) {
        cookie.expires = 0;
        lasting.Put(cookie);
    }
    const fs::path kept = Folder() / "cookies.txt";
    FUZZ_CHECK(lasting.SaveTo(kept.string()));
    CookieJar loaded;
    FUZZ_CHECK(loaded.LoadFrom(kept.string()));
    FUZZ_CHECK(loaded.Cookies().size() == lasting.Cookies().size());
    for (std::size_t i = 0; i < loaded.Cookies().size(); ++i)
        FUZZ_CHECK(Same(loaded.Cookies()[i], lasting.Cookies()[i]));
    return 0;
}
