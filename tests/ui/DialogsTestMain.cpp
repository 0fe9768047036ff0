// SPDX-License-Identifier: Apache-2.0
// Runs every dialog test class in one QApplication; the result is non-zero when any failed.

#include "DialogTests.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int failed = 0;
    failed += RunListEditDlgTest(argc, argv);
    failed += RunSearchRateDlgTest(argc, argv);
    failed += RunEmailAlertDlgTest(argc, argv);
    return failed == 0 ? 0 : 1;
}
