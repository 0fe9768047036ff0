// SPDX-License-Identifier: Apache-2.0
#pragma once
// SmtpTranscript: an observer of one alert's exchange as it happens, for the test button and
// `tarvolk-cli --test-email`. Told each command line as sent (secrets shown as "***"), each
// reply line as received (control characters shown as "?"), and notes on what happens between
// (connecting, TLS). Called synchronously on the sender's thread; must not destroy the sender.

#include <string>

class SmtpTranscript {
public:
    virtual ~SmtpTranscript() = default;
    virtual void OnSmtpSent(const std::string& line) = 0;
    virtual void OnSmtpReceived(const std::string& line) = 0;
    virtual void OnSmtpNote(const std::string& text) = 0;
};
