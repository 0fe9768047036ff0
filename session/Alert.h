// SPDX-License-Identifier: Apache-2.0
#pragma once
// One alert: what a new record tells the alert channels. A plain value made once per record
// (on the worker's thread, when the record is added) and copied to each channel, so nothing a
// channel sends depends on the document or the settings changing later.

#include <cstdint>
#include <string>

struct Alert {
    std::string record;    // the record as the status view shows it
    std::string word;      // the search word that was found
    int wordIndex = -1;    // its place in the run's word list (-1: not known)
    std::string site;      // the address of the page it was found on
    std::string line;      // the page's line around the hit
    int hitOffset = -1;    // where in `line` the word was found, in bytes (-1: not known)
    int recordIndex = -1;  // the record's place in the document of its run (-1: an older run)
    std::int64_t time = 0; // when the record was made, seconds since the epoch
    std::string mode;      // the run's match mode ("source", "text", "rendered")
    std::string rule;      // the alert rule that let the record out
    // The entry that the word is no longer found on the site (the appears rule): no hit, no line.
    bool gone = false;
};
