// SPDX-License-Identifier: Apache-2.0
#pragma once
// SmtpServerAddress: the server entry of email.dat read as a host and a port: "host",
// "host:port", "[v6-literal]:port" or a bare v6 literal. A plain value.

#include <string>

struct SmtpServerAddress {
    std::string host;
    int port = 25;
    bool portGiven = false; // false: the security's default port applies
    bool valid = false;

    static SmtpServerAddress Parse(const std::string& entry);
};
