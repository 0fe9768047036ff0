// SPDX-License-Identifier: Apache-2.0
// Fuzzes the socket's received-data line cutting: the input is handed to AddReceivedData in
// blocks of its own choosing. Each block counts up to its first zero byte; the stored lines,
// each ending at its one LF, and the partial line must be exactly that text cut at every LF,
// and TakeLine must hand the lines out in order.
#include "mail/Socket.h"
#include "tests/fuzz/FuzzInput.h"

#include <QCoreApplication>

#include <deque>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // QCoreApplication keeps a reference to its argc: give it one that lives as long as it.
    static int s_argc = 1;
    static char* s_argv[] = {(*argc > 0) ? (*argv)[0] : nullptr, nullptr};
    // Made here, not at namespace scope, so it goes before the Qt globals it uses at exit.
    static QCoreApplication app(s_argc, s_argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::uint8_t blockSeed = input.Byte();
    const std::string bytes(input.Rest());

    QSocket socket;
    std::string text; // what counts of every block, joined
    for (std::size_t at = 0, n = 0; at < bytes.size(); ++n) {
        const std::size_t length = 1 + (blockSeed * (n + 3) + n) % 600;
        const std::string block = bytes.substr(at, length);
        at += length;
        socket.AddReceivedData(block.data(), static_cast<int>(block.size()));
        text += block.substr(0, block.find('\0'));
    }

    std::deque<std::string> expected;
    std::size_t start = 0;
    for (std::size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1)
        expected.push_back(text.substr(start, lf + 1 - start));
    FUZZ_CHECK(socket.ReceivedLines() == expected);
    FUZZ_CHECK(socket.PartialLine() == text.substr(start));

    std::string line;
    for (const std::string& want : expected) {
        FUZZ_CHECK(socket.TakeLine(line));
        FUZZ_CHECK(line == want);
    }
    FUZZ_CHECK(!socket.TakeLine(line));

    socket.SetOwner(nullptr, 0); // forgets the partial line too
    FUZZ_CHECK(socket.PartialLine().empty() && socket.ReceivedLines().empty());
    return 0;
}
