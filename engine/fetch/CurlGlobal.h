// SPDX-License-Identifier: Apache-2.0
#pragma once
// libcurl's process-wide set-up and clean-up. Each program's main creates exactly one before any
// thread starts and keeps it until every thread that downloads has been joined.

class CurlGlobal {
public:
    // What the programs tell the user when libcurl could not be set up; they then end.
    static constexpr const char* kNotReady =
        "The download library (libcurl) could not be set up, so no web page can be checked.";

    CurlGlobal();
    ~CurlGlobal();
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;

    // False when libcurl could not be set up; every download then fails to open.
    bool IsReady() const { return m_bReady; }

private:
    bool m_bReady = false;
};
