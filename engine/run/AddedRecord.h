// SPDX-License-Identifier: Apache-2.0
#pragma once
// One record that a run added to the document, as the worker tells its host of it
// (MonitorHost::RecordAdded): where it stands in the list, which word it was found for, on which
// site, and the line it shows, so that nothing after it reads the record's text again. A plain
// value, made on the worker's thread.

#include <string>

struct AddedRecord {
    int index = -1;      // the record's place in the document's list
    int word = -1;       // the word's place in the run's list
    std::string address; // the site it was found on
    std::string line;    // the line as the record shows it, after " in the following html text: "
    std::string found;   // the text that was found, as the line shows it (in capitals)
    int hitOffset = -1;  // where `found` begins in `line`, in bytes (-1: not in it)
    // An entry that the word is no longer found on the site (the appears rule), not a record of
    // a hit: it has no line.
    bool gone = false;
};
