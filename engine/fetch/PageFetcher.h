// SPDX-License-Identifier: Apache-2.0
#pragma once
// Opens one web address for one download attempt and hands out the body as text lines while it
// arrives: a fresh, uncached request every time, redirects to http/https only, time-outs of its
// own, the body converted to UTF-8 from the charset it declares. It keeps no copy of the page:
// ReadBatches cuts each block that arrives straight into a batch of lines that it hands on
// when full, ReadAllLines into the caller's lines. The monitoring worker creates one per attempt
// on its own thread and owns it; the fetcher owns its libcurl handles.

#include "core/Limits.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class FetchAbort;
class LineStore;

class CPageFetcher {
public:
    // The most one page may hold, counted as the body arrives (after decompression) and again
    // as the text that a declared charset makes of it; a longer body is a read failure after the
    // lines that fitted.
    static constexpr std::size_t kMaxPageBytes = ::Limits::kMaxPageBytes;

    struct Limits {
        std::size_t maxPageBytes = kMaxPageBytes;
        long connectTimeoutSeconds = 30;
        // A transfer that moves less than one byte a second for this long is abandoned.
        long lowSpeedTimeSeconds = 60;
    };

    enum class ReadResult { End, Failed };

    // What a request carries besides the program's own headers.
    struct Request {
        // "Name: value" lines; one of the same name replaces the program's own (User-Agent,
        // Cache-Control, Pragma).
        std::vector<std::string> headers;
        // Empty: DefaultUserAgent().
        std::string userAgent;
        // Cookies in the tab-separated cookie file format, handed to libcurl's cookie engine,
        // which sends each where it belongs and keeps what the server sets (Cookies()). The
        // engine is on only when there is at least one.
        std::vector<std::string> cookies;
    };
    // "Tarvolk/VERSION (+the project's address)".
    static std::string DefaultUserAgent();

    // Opens the address at once and returns when the response headers have arrived (for a
    // local file: when it has been opened) or opening failed. Never throws; a failure shows
    // only in HasFailed. `abort`, when given, must outlive the fetcher.
    explicit CPageFetcher(const std::string& address, FetchAbort* abort = nullptr);
    CPageFetcher(const std::string& address, FetchAbort* abort, const Limits& limits);
    CPageFetcher(const std::string& address, FetchAbort* abort, const Limits& limits,
                 const Request& request);
    virtual ~CPageFetcher();
    CPageFetcher(const CPageFetcher&) = delete;
    CPageFetcher& operator=(const CPageFetcher&) = delete;

    // 1 when the address could not be opened, 0 when the body can be read.
    int HasFailed() const { return m_bFailed; }

    // Reads the body into `lines` (after what they hold) as it arrives: each line without its
    // LF and with every CR removed, a last line without LF too. End when the body is over;
    // Failed when the transfer broke off after opening (reset, time-out, abort, bad
    // compression, page too long): the lines read before stay, the unfinished one is dropped.
    ReadResult ReadAllLines(LineStore& lines);

    // Receives the next lines of the body in page order, whole, each ended by an LF; false
    // stops the read (the transfer is ended, and ReadBatches returns Failed).
    using BatchSink = std::function<bool(std::string_view lines)>;
    // The batch size for reading a page while it is searched: small enough to stay in the
    // processor's caches, large enough that a batch costs nothing to hand over.
    static constexpr std::size_t kBatchBytes = std::size_t{512} << 10;

    // Reads the rest of the body as it arrives and hands it to `sink` in batches of whole lines
    // of about `batchBytes` (more when one line is longer), as ReadAllLines would store them:
    // the page is never held whole. Returns End or Failed; after a failure the lines read
    // before it are handed over too, the unfinished one is dropped.
    ReadResult ReadBatches(const BatchSink& sink, std::size_t batchBytes = kBatchBytes);
    // A line longer than kLongLineBytes reaches ReadBatches' sink in windows of about
    // kLongLineWindow bytes, each a line that begins with the last kLongLineOverlap bytes (or a
    // little more) of the one before (more than any word), so that a page of one long line is
    // searched as it arrives and never held whole. A window is cut between words where it can,
    // never inside a character. A word is then found in every window that holds it: the rule of
    // the run (a word once per site) makes one record of it.
    static constexpr std::size_t kLongLineBytes = std::size_t{1} << 20;
    static constexpr std::size_t kLongLineWindow = std::size_t{32} << 10;
    static constexpr std::size_t kLongLineOverlap = std::size_t{4} << 10;
    // The same for a reader that needs no lines (the text mode's tokenizer): the text as it
    // arrives in pieces of about `batchBytes`, cut anywhere, even inside a line, so that a page
    // of one long line is never held whole either.
    ReadResult ReadText(const BatchSink& sink, std::size_t batchBytes = kBatchBytes);

    // The body-to-lines step without a connection, for tests and fuzzing: a fetcher that is open
    // at once and whose body is `chunks`, handed over one by one as a transfer would hand them,
    // in a response with the given Content-Type.
    static std::unique_ptr<CPageFetcher> ForChunks(std::vector<std::string> chunks,
                                                   const std::string& contentType,
                                                   const Limits& limits);

    // The HTTP status of the final response (0 for a local file) and the charset the body was
    // converted from (empty when taken as it is).
    long GetResponseCode() const;
    std::string GetCharset() const;
    // The media type of the body in lower case, without its parameters ("text/html"): from the
    // Content-Type header; for a local file "text/plain" when its name ends in ".txt", else
    // empty, as for a response without the header.
    std::string GetContentType() const;
    // The reason phrase of the final response's status line when it was plain text ("Not
    // Found"); empty for a local file and for HTTP/2, which sends none.
    std::string GetStatusText() const;
    // Why the open failed, or why the transfer broke off: libcurl's own text ("Connection
    // refused", "SSL certificate problem: self-signed certificate", "Maximum (10) redirects
    // followed"), the system's for a local file; empty while nothing has failed.
    std::string GetErrorText() const;
    // The Retry-After header of the final response as sent (trimmed); empty without one.
    std::string GetRetryAfter() const;
    // The address of the final response and whether redirects led there.
    std::string GetEffectiveUrl() const;
    bool WasRedirected() const;
    // With cookies in the request: the cookies libcurl holds now, the request's and those the
    // responses set, less those they deleted, in the cookie file format. Secret values: never
    // shown.
    std::vector<std::string> GetCookies() const;

private:
    class Transfer;
    explicit CPageFetcher(std::unique_ptr<Transfer> transfer);
    std::unique_ptr<Transfer> m_pTransfer;
    int m_bFailed = 1;
    std::string m_errorText; // of a failed open
};
