// SPDX-License-Identifier: Apache-2.0
#pragma once
// A front end for the session tests: it keeps everything the session tells it, in order, and
// answers the start command's questions as the test says. Main thread only, like the session.

#include "core/Messages.h"
#include "session/SessionFrontEnd.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class TestFrontEnd : public SessionFrontEnd {
public:
    void ShowProgress(int code, int lParam) override { progress.emplace_back(code, lParam); }
    void ShowMatchPage(int code) override { pages.push_back(code); }
    void ShowNewRecords(const std::vector<std::string>& added) override {
        records.insert(records.end(), added.begin(), added.end());
    }
    void ShowNewErrors(const std::vector<std::string>& added) override {
        errors.insert(errors.end(), added.begin(), added.end());
    }
    void Beep() override { ++beeps; }
    void RunHalted() override { ++halts; }
    bool AskForList(List list) override { return askForList ? askForList(list) : false; }
    void ShowStartRefused(const std::string& message) override { refused.push_back(message); }
    void ShowNotice(const std::string& message) override { notices.push_back(message); }
    bool CanShowNotifiedPage() const override { return showsNotifiedPages; }
    void NotificationClicked(const std::string& address) override { clicked.push_back(address); }
    void NotificationsUnavailable(const std::string& why) override { unavailable.push_back(why); }

    // Whether a progress code has been shown; the lParam of its first showing.
    bool Saw(int code, int* lParam = nullptr) const {
        for (const auto& [c, l] : progress) {
            if (c == code) {
                if (lParam)
                    *lParam = l;
                return true;
            }
        }
        return false;
    }

    std::vector<std::pair<int, int>> progress;
    std::vector<int> pages;
    std::vector<std::string> records;
    std::vector<std::string> errors;
    std::vector<std::string> refused;
    std::vector<std::string> notices;
    std::vector<std::string> clicked;
    std::vector<std::string> unavailable;
    bool showsNotifiedPages = false;
    int beeps = 0;
    int halts = 0;
    std::function<bool(List)> askForList;
};
