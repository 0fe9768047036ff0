// SPDX-License-Identifier: Apache-2.0
#include "tests/support/QtTestMain.h"

#include "engine/fetch/CurlGlobal.h"

#include <QApplication>

#include <vector>

namespace {

std::vector<QtTestMain::Runner>& Runners() {
    static std::vector<QtTestMain::Runner> runners;
    return runners;
}

} // namespace

bool QtTestMain::Register(Runner runner) {
    Runners().push_back(std::move(runner));
    return true;
}

int main(int argc, char** argv) {
    // Before any thread starts, as in the program; it outlives everything the tests make.
    const CurlGlobal curl;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The embedded browser wants to share its graphics contexts with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    int failed = 0;
    for (const QtTestMain::Runner& run : Runners())
        failed += run(argc, argv);
    return failed == 0 ? 0 : 1;
}
