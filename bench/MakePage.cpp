// SPDX-License-Identifier: Apache-2.0
// tarvolk_make_page: writes a synthetic page and its search words for the comparison script.
//   tarvolk_make_page PAGE WORDS [--mib N] [--lines N] [--words N] [--hit-every N]
//                     [--ascii-words] [--cyrillic] [--short-lines] [--one-line]
// PAGE gets the body; WORDS one search word a line (LF), as grep -f and words.dat both read.

#include "bench/SyntheticPage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: tarvolk_make_page PAGE WORDS [--mib N] [--words N] "
                     "[--lines N] [--hit-every N] [--ascii-words] [--cyrillic] [--short-lines] "
                     "[--one-line]\n");
        return 2;
    }
    SyntheticPageSpec spec;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--mib" && hasValue)
            spec.bytes = static_cast<std::size_t>(std::atol(argv[++i])) << 20;
        else if (arg == "--lines" && hasValue)
            spec.lines = static_cast<std::size_t>(std::atol(argv[++i]));
        else if (arg == "--words" && hasValue)
            spec.wordCount = std::atoi(argv[++i]);
        else if (arg == "--hit-every" && hasValue)
            spec.hitEvery = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--ascii-words")
            spec.asciiWords = true;
        else if (arg == "--one-line")
            spec.oneLine = true;
        else if (arg == "--cyrillic")
            spec.cyrillic = true;
        else if (arg == "--short-lines") {
            spec.shortestLine = 3;
            spec.longestLine = 7;
        } else {
            std::fprintf(stderr, "tarvolk_make_page: unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    const SyntheticPage page = MakeSyntheticPage(spec);
    std::ofstream(argv[1], std::ios::binary) << page.body;
    std::ofstream words(argv[2], std::ios::binary);
    for (const std::string& w : page.words)
        words << w << '\n';
    std::printf("%zu bytes, %zu lines, %zu with a search word, %zu words\n", page.body.size(),
                page.lineCount, page.hitLines, page.words.size());
    return words ? 0 : 1;
}
