// SPDX-License-Identifier: Apache-2.0
// The dialog test classes, run one after the other by the shared Qt Test main.

#include "tests/ui/DialogTests.h"
#include "tests/support/QtTestMain.h"

namespace {
[[maybe_unused]] const bool kRegistered =
    QtTestMain::Register(RunListEditDlgTest) && QtTestMain::Register(RunSearchRateDlgTest) &&
    QtTestMain::Register(RunEmailAlertDlgTest) && QtTestMain::Register(RunAlertChannelsDlgTest);
} // namespace
