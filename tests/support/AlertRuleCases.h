// SPDX-License-Identifier: Apache-2.0
#pragma once
// The alert rules as a table that both programs' runs are checked against: each case is a rule
// (with its switches) and a script of page versions, one per run of one round; for each run,
// what the run shows (records and entries, with "@" standing for the page's address) and how
// many alerts go out. Plain data: the session suite runs it through MonitorSession, the
// end-to-end suite through tarvolk-cli, one process per version.

#include <cstddef>
#include <string>
#include <vector>

struct AlertRuleStep {
    std::string page;               // the page served for this run
    std::vector<std::string> shown; // what the run adds to the search results, in order
    std::size_t alerts = 0;         // how many of them alert
};

struct AlertRuleCase {
    std::string name;
    std::string rule;     // alerts.rule
    bool gone = false;    // alerts.gone
    bool newOnly = false; // alerts.new_only
    std::vector<AlertRuleStep> steps;
};

// The words of every case.
inline const char* const kAlertRuleWords = "weather\r\nsale\r\n";

inline std::string AlertRuleRecord(const std::string& word, const std::string& line) {
    return word + " found at @ in the following html text: " + line;
}

inline std::vector<AlertRuleCase> AlertRuleCases() {
    const auto weather = [](const std::string& line) { return AlertRuleRecord("weather", line); };
    const std::string gone = "weather is no longer found at @";
    return {
        // Each run records a word's first hit on the site again, as always.
        {"once",
         "once",
         false,
         false,
         {{"<p>the Weather</p>\n", {weather("<p>the WEATHER</p>")}, 1},
          {"<p>the Weather</p>\n<p>more weather</p>\n", {weather("<p>the WEATHER</p>")}, 1}}},
        // The first check gives the first hit only; then each line not there last time, once;
        // lines that move, change case or come twice are not new.
        {"new lines",
         "new-lines",
         false,
         false,
         {{"<p>weather one</p>\n<p>weather two</p>\n", {weather("<p>WEATHER one</p>")}, 1},
          {"<p>weather one</p>\n<p>Weather two</p>\n<p>weather three, on sale</p>\n"
           "<p>weather three, on sale</p>\n",
           {weather("<p>WEATHER three, on sale</p>"),
            AlertRuleRecord("sale", "<p>WEATHER three, on SALE</p>")},
           2},
          {"<p>weather three, on sale</p>\n<p>WEATHER ONE</p>\n<p>weather two</p>\n", {}, 0},
          {"<p>weather one</p>\n", {}, 0},
          {"<p>weather one</p>\n<p>weather two</p>\n", {weather("<p>WEATHER two</p>")}, 1}}},
        // "Not seen before" still keeps a line quiet that an earlier run recorded.
        {"new lines, alert only on lines not seen before",
         "new-lines",
         false,
         true,
         {{"<p>weather one</p>\n", {weather("<p>WEATHER one</p>")}, 1},
          {"<p>weather one</p>\n<p>weather two</p>\n", {weather("<p>WEATHER two</p>")}, 1},
          {"<p>weather one</p>\n", {}, 0},
          {"<p>weather one</p>\n<p>weather two</p>\n", {weather("<p>WEATHER two</p>")}, 0}}},
        // Present is announced once; gone is an entry; back is announced again.
        {"appears",
         "appears",
         false,
         false,
         {{"<p>weather</p>\n", {weather("<p>WEATHER</p>")}, 1},
          {"<p>more weather</p>\n", {}, 0},
          {"<p>nothing</p>\n", {gone}, 0},
          {"<p>nothing</p>\n", {}, 0},
          {"<p>weather again</p>\n", {weather("<p>WEATHER again</p>")}, 1}}},
        {"appears, alerting on gone",
         "appears",
         true,
         false,
         {{"<p>weather</p>\n", {weather("<p>WEATHER</p>")}, 1},
          {"<p>nothing</p>\n", {gone}, 1},
          {"<p>weather</p>\n", {weather("<p>WEATHER</p>")}, 1}}},
    };
}
