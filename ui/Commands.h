// SPDX-License-Identifier: Apache-2.0
#pragma once
// The toolbar's command ids, with the numbers the program has always used. The frame makes one
// action per id; the status view handles them and decides which are enabled.

enum CommandId : int {
    ID_HELP_WITH = 32771,
    ID_SEARCH_START = 32772,
    ID_EDIT_WEBSITES = 32773,
    ID_EDIT_RATE = 32775,
    ID_EDIT_WORDS = 32776,
    ID_ALERT_ON = 32777,
    ID_SEARCH_STOP = 32778,
    ID_ALERT_OFF = 32780,
    ID_EMAIL_SETUP = 32782,
};

// Picture numbers of the toolbar strip.
enum ToolbarImage : int {
    IMAGE_SEARCH_START = 0,
    IMAGE_EDIT_WEBSITES = 1,
    IMAGE_EDIT_WORDS = 2,
    IMAGE_EDIT_RATE = 3,
    IMAGE_EMAIL_SETUP = 4,
    IMAGE_ALERT_ON = 5, // struck-through bell: offers to switch the sound on
    IMAGE_SEARCH_STOP = 6,
    IMAGE_ALERT_OFF = 7, // ringing bell: the sound is on, offers to switch it off
};
