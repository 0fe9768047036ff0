// SPDX-License-Identifier: Apache-2.0
// The benchmark program: FindMatches throughput, and fetching a page from a local server.
#include "engine/fetch/CurlGlobal.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    CurlGlobal curl;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
