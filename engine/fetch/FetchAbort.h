// SPDX-License-Identifier: Apache-2.0
#pragma once
// Lets the program end a download at once from another thread. The monitoring worker owns one
// for its whole life; each CPageFetcher attaches its transfer while it runs, and the worker's
// pauses wait on it, so an abort wakes a stalled transfer and a sleeping worker alike.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

typedef void CURLM; // libcurl's multi handle, as its own headers declare it

class FetchAbort {
public:
    FetchAbort() = default;
    FetchAbort(const FetchAbort&) = delete;
    FetchAbort& operator=(const FetchAbort&) = delete;

    // Ends the transfer in progress and every later one until Reset; wakes SleepFor. The
    // program is closing.
    void Abort();
    // The same because the user asked to stop now: the lines already read still count.
    void AbortByUser();
    // Clears the abort for a new run (while no transfer is attached).
    void Reset();
    bool IsAborted() const { return m_aborted.load(); }
    // Aborted by AbortByUser, and not by Abort since.
    bool IsAbortedByUser() const { return m_byUser.load(); }

    // Sleeps for the given time; returns false at once when the abort comes first.
    bool SleepFor(std::chrono::milliseconds duration);

    // Used by the fetcher around its transfer: Abort wakes the attached multi handle.
    void Attach(CURLM* multi);
    void Detach(CURLM* multi);

private:
    std::atomic<bool> m_aborted{false};
    std::atomic<bool> m_byUser{false};
    std::mutex m_mutex;
    std::condition_variable m_cv;
    CURLM* m_multi = nullptr;
};
