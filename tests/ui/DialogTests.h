#pragma once
// The dialog test classes, each run by DialogsTestMain with the arguments of the command line.

int RunListEditDlgTest(int argc, char** argv);
int RunSearchRateDlgTest(int argc, char** argv);
int RunEmailAlertDlgTest(int argc, char** argv);
