// SPDX-License-Identifier: Apache-2.0
#include "engine/fetch/PageFetcher.h"

#include "TarvolkVersion.h"
#include "core/AsciiCase.h"
#include "core/SiteOptions.h"
#include "engine/charset/CharsetConverter.h"
#include "engine/charset/EncodingLabels.h"
#include "engine/charset/PageCharset.h"
#include "engine/fetch/FetchAbort.h"
#include "engine/text/LineBatch.h"
#include "engine/text/LineStore.h"

#include <curl/curl.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace {

// How long one wait for network activity may last before the loop looks at the abort again;
// an abort wakes the wait at once, so this only bounds a missed wake-up.
constexpr int kPollMilliseconds = 1000;

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MultiFree {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct EasyFree {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct CurlTextFree {
    void operator()(char* text) const { curl_free(text); }
};

// A file descriptor that closes itself.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// How much of a local file one read takes, as much as libcurl hands over from the network.
constexpr std::size_t kFileBlockBytes = 512 * 1024;

std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The status code of a status line such as "HTTP/1.1 302 Found"; 0 when it has none.
int StatusOf(std::string_view statusLine) {
    const std::size_t space = statusLine.find(' ');
    if (space == std::string_view::npos)
        return 0;
    int code = 0;
    std::size_t i = space + 1;
    for (int digits = 0; digits < 3; ++digits, ++i) {
        if (i >= statusLine.size() || statusLine[i] < '0' || statusLine[i] > '9')
            return 0;
        code = code * 10 + (statusLine[i] - '0');
    }
    return code;
}

// The reason phrase of a status line ("Not Found" of "HTTP/1.1 404 Not Found"), kept only when
// it is plain printable text of a sensible length; empty otherwise.
std::string PhraseOf(std::string_view statusLine) {
    constexpr std::size_t kLongest = 64;
    const std::size_t space = statusLine.find(' ');
    if (space == std::string_view::npos || statusLine.size() < space + 4)
        return {};
    const std::string_view phrase = Trim(statusLine.substr(space + 4));
    if (phrase.size() > kLongest)
        return {};
    for (const char c : phrase) {
        if (c < 0x20 || c > 0x7e)
            return {};
    }
    return std::string(phrase);
}

} // namespace

// The libcurl side of one download: an easy handle driven by its own multi handle from the
// thread that reads, so that reading waits for data and an abort can wake the wait.
class CPageFetcher::Transfer {
public:
    Transfer(FetchAbort* abort, const Limits& limits, Request request = {})
        : m_abort(abort), m_limits(limits), m_request(std::move(request)) {}

    ~Transfer() {
        if (m_abort && m_multi)
            m_abort->Detach(m_multi.get());
        if (m_multi && m_easy && m_bAdded)
            curl_multi_remove_handle(m_multi.get(), m_easy.get());
        m_easy.reset();
        m_multi.reset();
    }

    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Sets up the request; false when the address or the handles are unusable.
    bool Start(const std::string& address) {
        if (m_abort && m_abort->IsAborted())
            return Fail(curl_easy_strerror(CURLE_ABORTED_BY_CALLBACK));
        m_url.reset(curl_url());
        if (!m_url)
            return Fail(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
        // No CURLU_GUESS_SCHEME: an address without a scheme must fail, never become http.
        if (const CURLUcode rc = curl_url_set(m_url.get(), CURLUPART_URL, address.c_str(), 0);
            rc != CURLUE_OK)
            return Fail(curl_url_strerror(rc));
        if (IsLocalFile())
            return OpenLocalFile();
        curl_slist* headers = nullptr;
        const auto append = [&headers](const std::string& header) {
            curl_slist* longer = curl_slist_append(headers, header.c_str());
            if (!longer) {
                curl_slist_free_all(headers);
                headers = nullptr;
                return false;
            }
            headers = longer;
            return true;
        };
        // The request's headers replace the program's own of the same name.
        for (const char* own : {"Cache-Control: no-cache", "Pragma: no-cache"}) {
            const std::string_view name =
                std::string_view(own).substr(0, std::strchr(own, ':') - own);
            if (!HasHeader(name) && !append(own))
                return Fail(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
        }
        for (const std::string& header : m_request.headers) {
            if (!append(header))
                return Fail(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
        }
        m_headers.reset(headers);

        m_easy.reset(curl_easy_init());
        m_multi.reset(curl_multi_init());
        if (!m_easy || !m_multi)
            return Fail(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
        CURL* easy = m_easy.get();
        bool ok = true;
        const auto set = [&](CURLoption option, auto value) {
            if (curl_easy_setopt(easy, option, value) != CURLE_OK)
                ok = false;
        };
        set(CURLOPT_CURLU, m_url.get());
        // Local files are read without libcurl (OpenLocalFile).
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        set(CURLOPT_FOLLOWLOCATION, 1L);
        set(CURLOPT_MAXREDIRS, 10L);
        set(CURLOPT_HTTPHEADER, m_headers.get());
        const std::string& agent =
            m_request.userAgent.empty() ? DefaultAgent() : m_request.userAgent;
        set(CURLOPT_USERAGENT, agent.c_str());
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        set(CURLOPT_NOSIGNAL, 1L);
        // Closing must not wait for a name look-up that is still running on libcurl's resolver
        // thread: the handle leaves that thread to end on its own.
        set(CURLOPT_QUICK_EXIT, 1L);
        set(CURLOPT_CONNECTTIMEOUT, m_limits.connectTimeoutSeconds);
        set(CURLOPT_LOW_SPEED_LIMIT, 1L);
        set(CURLOPT_LOW_SPEED_TIME, m_limits.lowSpeedTimeSeconds);
        set(CURLOPT_ACCEPT_ENCODING, "");
        set(CURLOPT_BUFFERSIZE, 512L * 1024);
        // A proxy's CONNECT answer is not the page's response.
        set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        set(CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
        set(CURLOPT_HEADERDATA, this);
        set(CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
        set(CURLOPT_WRITEDATA, this);
        set(CURLOPT_ERRORBUFFER, m_errorBuffer);
        if (!m_request.cookies.empty()) {
            // The engine only: no file of libcurl's is read or written.
            set(CURLOPT_COOKIEFILE, "");
            for (const std::string& cookie : m_request.cookies)
                set(CURLOPT_COOKIELIST, cookie.c_str());
        }
        if (!ok)
            return Fail("Could not set up the download");
        if (curl_multi_add_handle(m_multi.get(), easy) != CURLM_OK)
            return Fail("Could not start the download");
        m_bAdded = true;
        if (m_abort)
            m_abort->Attach(m_multi.get());
        return true;
    }

    // Instead of Start: the body comes from `chunks`, not from a connection.
    void StartReplay(std::vector<std::string> chunks, std::string contentType) {
        m_replay = std::move(chunks);
        m_replayContentType = std::move(contentType);
        m_replaying = true;
        m_bOpened = true;
    }

    // Runs the transfer until the response has begun; false when it ended without one.
    bool Open() {
        Drive([this] { return m_bOpened; });
        if (m_bOpened)
            return true;
        // A local file that is empty gives neither headers nor data, only a clean end.
        return m_bDone && m_result == CURLE_OK;
    }

    ReadResult ReadAllLines(LineStore& lines) {
        // What arrived with the headers comes first. A fast server may have sent much of the
        // page while the fetcher waited for them: move it, don't copy it.
        if (lines.LineCount() == 0 && !lines.HasOpenLine()) {
            std::swap(lines, m_queue);
        } else {
            LineStore::Reader reader(m_queue);
            for (std::string_view queued; reader.Next(queued);)
                lines.AddLine(queued);
            if (m_queue.HasOpenLine())
                lines.Append(m_queue.OpenLine());
        }
        m_queue.Clear();
        m_sink = &lines;
        Drive([] { return false; });
        if (!m_bFinished)
            FinishText();
        return m_result == CURLE_OK ? ReadResult::End : ReadResult::Failed;
    }

    ReadResult ReadBatches(const BatchSink& sink, std::size_t batchBytes, bool wholeLines) {
        // What arrived with the headers comes first.
        LineBatch& batch = m_lineBatch;
        batch.Clear();
        batch.Append(m_queue.EndedText());
        if (m_queue.HasOpenLine()) {
            batch.Append(m_queue.OpenLine());
            batch.SetOpen(true);
        }
        m_queue.Clear();
        m_batchSink = &sink;
        m_batchBytes = batchBytes;
        m_wholeLines = wholeLines;
        if (m_wholeLines)
            batch.CutIntoWindows(kLongLineBytes, kLongLineWindow, kLongLineOverlap);
        if (BatchBytes() >= batchBytes)
            HandOverBatch();
        Drive([] { return false; });
        if (!m_bFinished)
            FinishText();
        // What was read before a failure is handed over too.
        if (BatchBytes() > 0)
            HandOverBatch();
        m_batchSink = nullptr;
        batch.Clear();
        return m_result == CURLE_OK && !m_sinkStopped ? ReadResult::End : ReadResult::Failed;
    }

    long ResponseCode() const {
        long code = 0;
        if (m_easy)
            curl_easy_getinfo(m_easy.get(), CURLINFO_RESPONSE_CODE, &code);
        return code;
    }

    const std::string& RetryAfter() const { return m_retryAfter; }

    std::string EffectiveUrl() const {
        const char* url = nullptr;
        if (m_easy && curl_easy_getinfo(m_easy.get(), CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK &&
            url)
            return url;
        return {};
    }

    bool Redirected() const {
        long count = 0;
        return m_easy &&
               curl_easy_getinfo(m_easy.get(), CURLINFO_REDIRECT_COUNT, &count) == CURLE_OK &&
               count > 0;
    }

    std::vector<std::string> Cookies() const {
        std::vector<std::string> cookies;
        curl_slist* list = nullptr;
        if (!m_easy || m_request.cookies.empty() ||
            curl_easy_getinfo(m_easy.get(), CURLINFO_COOKIELIST, &list) != CURLE_OK)
            return cookies;
        const std::unique_ptr<curl_slist, SlistFree> owned(list);
        for (const curl_slist* item = list; item; item = item->next)
            cookies.emplace_back(item->data);
        return cookies;
    }

    // Why the attempt failed, once it has; empty while nothing failed.
    const std::string& Reason() const { return m_error; }

    const std::string& StatusPhrase() const { return m_statusPhrase; }

    std::string MediaType() const {
        if (m_bLocalText)
            return "text/plain";
        std::string type;
        if (m_replaying) {
            type = m_replayContentType;
        } else if (const char* header = nullptr;
                   m_easy &&
                   curl_easy_getinfo(m_easy.get(), CURLINFO_CONTENT_TYPE, &header) == CURLE_OK &&
                   header) {
            type = header;
        }
        return AsciiCase::ToLower(Trim(std::string_view(type).substr(0, type.find(';'))));
    }

    std::string Charset() const {
        return m_converter && m_converter->IsConverting()
                   ? std::string(m_converter->Encoding().name)
                   : std::string();
    }

private:
    bool HasHeader(std::string_view name) const {
        return SiteOptionSet::HeaderIn(m_request.headers, name).has_value();
    }

    static const std::string& DefaultAgent() {
        static const std::string agent = CPageFetcher::DefaultUserAgent();
        return agent;
    }

    template <class Ready> void Drive(Ready ready) {
        while (!m_bDone && !ready()) {
            if (m_replaying) {
                ReplayNextChunk();
                continue;
            }
            if (m_abort && m_abort->IsAborted()) {
                Stop(CURLE_ABORTED_BY_CALLBACK);
                return;
            }
            if (m_file.IsOpen()) {
                ReadFileBlock();
                continue;
            }
            if (m_bPaused) { // the queue has been read: take the held block, and go on
                m_bPaused = false;
                if (curl_easy_pause(m_easy.get(), CURLPAUSE_CONT) != CURLE_OK) {
                    Stop(CURLE_RECV_ERROR);
                    return;
                }
                if (m_bDone || ready())
                    return;
            }
            int running = 0;
            if (curl_multi_perform(m_multi.get(), &running) != CURLM_OK) {
                Stop(CURLE_RECV_ERROR);
                return;
            }
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(m_multi.get(), &left)) {
                if (msg->msg == CURLMSG_DONE)
                    Stop(msg->data.result);
            }
            if (m_bDone || ready())
                return;
            if (curl_multi_poll(m_multi.get(), nullptr, 0, kPollMilliseconds, nullptr) !=
                CURLM_OK) {
                Stop(CURLE_RECV_ERROR);
                return;
            }
        }
    }

    bool IsLocalFile() const {
        char* scheme = nullptr;
        if (curl_url_get(m_url.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK)
            return false;
        const std::unique_ptr<char, CurlTextFree> owned(scheme);
        return AsciiCase::Equal(scheme, "file");
    }

    // A local file is opened without ever blocking, and only a regular file is a page: opening a
    // FIFO would wait for a writer, a device or socket may never end, and a directory has no
    // text. The URL parser has already refused a file address that names another host.
    bool OpenLocalFile() {
        char* path = nullptr;
        if (const CURLUcode rc = curl_url_get(m_url.get(), CURLUPART_PATH, &path, CURLU_URLDECODE);
            rc != CURLUE_OK)
            return Fail(curl_url_strerror(rc));
        const std::unique_ptr<char, CurlTextFree> owned(path);
        UniqueFd file(::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!file.IsOpen())
            return Fail(std::generic_category().message(errno));
        struct stat info {};
        if (::fstat(file.Get(), &info) != 0)
            return Fail(std::generic_category().message(errno));
        if (S_ISDIR(info.st_mode))
            return Fail(std::generic_category().message(EISDIR));
        if (!S_ISREG(info.st_mode))
            return Fail("Not a regular file");
        try {
            m_fileBlock.resize(kFileBlockBytes);
        } catch (const std::bad_alloc&) {
            return Fail(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
        }
        const std::string_view name(path);
        m_bLocalText = name.size() >= 4 && AsciiCase::Equal(name.substr(name.size() - 4), ".txt");
        m_file = std::move(file);
        m_bOpened = true;
        return true;
    }

    void ReadFileBlock() {
        const ssize_t got = ::read(m_file.Get(), m_fileBlock.data(), m_fileBlock.size());
        if (got < 0) {
            if (errno != EINTR && errno != EAGAIN) {
                m_error = std::generic_category().message(errno);
                Stop(CURLE_READ_ERROR);
            }
            return;
        }
        if (got == 0) {
            Stop(CURLE_OK);
            return;
        }
        const auto size = static_cast<std::size_t>(got);
        if (GuardedBody(std::string_view(m_fileBlock.data(), size)) != size)
            Stop(CURLE_WRITE_ERROR);
    }

    // As libcurl does: a chunk that the body does not take whole ends the transfer.
    void ReplayNextChunk() {
        if (m_nextChunk == m_replay.size()) {
            Stop(CURLE_OK);
            return;
        }
        const std::string& chunk = m_replay[m_nextChunk++];
        if (GuardedBody(chunk) != chunk.size())
            Stop(CURLE_WRITE_ERROR);
    }

    void Stop(CURLcode result) {
        if (m_bDone)
            return;
        m_bDone = true;
        m_result = result;
        if (result != CURLE_OK && m_error.empty())
            m_error = CurlReason(result);
    }

    bool Fail(std::string reason) {
        m_error = std::move(reason);
        return false;
    }

    // libcurl's own text for a failure: what the system said for a failed connect ("Connection
    // refused"), else the detailed message of the error buffer, else the text of the code.
    std::string CurlReason(CURLcode result) const {
        if (result == CURLE_COULDNT_CONNECT && m_easy) {
            long osErrno = 0;
            if (curl_easy_getinfo(m_easy.get(), CURLINFO_OS_ERRNO, &osErrno) == CURLE_OK &&
                osErrno != 0)
                return std::generic_category().message(static_cast<int>(osErrno));
        }
        std::string_view text(m_errorBuffer, ::strnlen(m_errorBuffer, sizeof m_errorBuffer));
        text = Trim(text);
        if (text.empty())
            text = curl_easy_strerror(result);
        std::string reason;
        for (const char c : text) // a message can quote what a server sent
            reason.push_back(static_cast<unsigned char>(c) < 0x20 || c == '\x7f' ? ' ' : c);
        return reason;
    }

    // No exception may unwind through libcurl's frames: the callbacks catch everything (a
    // failed allocation, say) and return a count that makes libcurl end the transfer with an
    // error, so the attempt ends as a read failure.
    static size_t OnHeader(char* buffer, size_t size, size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        try {
            self->Header(std::string_view(buffer, size * count));
            return size * count;
        } catch (...) {
            return size * count == 0 ? 1 : 0;
        }
    }

    // Response headers come in blocks, one per response: interim (1xx) answers and redirects
    // that libcurl follows come before the page's own. The page is open once its block ends.
    void Header(std::string_view header) {
        if (AsciiCase::StartsWith(header, "http/")) {
            m_blockStatus = StatusOf(header);
            m_blockPhrase = PhraseOf(header);
            m_bBlockHasLocation = false;
            m_blockRetryAfter.clear();
        } else if (Trim(header).empty()) {
            const bool interim = m_blockStatus >= 100 && m_blockStatus < 200;
            const bool followed =
                m_blockStatus >= 300 && m_blockStatus < 400 && m_bBlockHasLocation;
            if (!interim && !followed) {
                m_bOpened = true;
                m_statusPhrase = m_blockPhrase;
                m_retryAfter = m_blockRetryAfter;
            }
        } else if (AsciiCase::StartsWith(header, "location:")) {
            m_bBlockHasLocation = !Trim(header.substr(9)).empty();
        } else if (AsciiCase::StartsWith(header, "retry-after:")) {
            m_blockRetryAfter = std::string(Trim(header.substr(12)).substr(0, 64));
        }
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        return static_cast<Transfer*>(user)->GuardedBody(std::string_view(data, size * count));
    }

    size_t GuardedBody(std::string_view data) {
        try {
            return Body(data);
        } catch (...) {
            return data.empty() ? 1 : 0;
        }
    }

    size_t Body(std::string_view data) {
        m_bOpened = true;
        // A fast server can keep one perform call busy for many blocks; an abort ends it here.
        if ((m_abort && m_abort->IsAborted()) || m_sinkStopped)
            return 0;
        // One perform call can take in a whole page from a fast server while the fetcher only
        // waits for the headers: libcurl holds the block back once the queue is a batch long, so
        // that it never grows with the page.
        // The open line counts too: a page of one long line has no ended text to wait for.
        if (m_easy && !m_replaying && m_sink == &m_queue &&
            m_queue.EndedText().size() + m_queue.OpenLine().size() >= CPageFetcher::kBatchBytes) {
            m_bPaused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        const std::size_t room = m_limits.maxPageBytes - m_received;
        const bool fits = data.size() <= room;
        const std::string_view taken = fits ? data : data.substr(0, room);
        m_received += taken.size();
        // A short count makes libcurl end the transfer with a write error.
        if (!Feed(taken) || !fits) {
            if (m_error.empty() && !(m_abort && m_abort->IsAborted()))
                m_error =
                    "The page is longer than " + std::to_string(m_limits.maxPageBytes) + " bytes";
            return 0;
        }
        return data.size();
    }

    // The body is held back until its charset is known: at once from the header, else from a
    // <meta> in the first few KB, which ends the wait as soon as it (or the end of the head)
    // has arrived. False once the text has reached the page cap, or the abort came.
    bool Feed(std::string_view data) {
        if (!m_converter) {
            if (m_sniff.empty())
                m_headerCharset = HeaderCharset();
            m_sniff.append(data);
            const bool declared = EncodingLabels::Find(m_headerCharset) ||
                                  m_sniff.size() >= PageCharset::kSniffBytes ||
                                  PageCharset::HeadIsComplete(m_sniff);
            if (declared && PageCharset::BomIsDecided(m_sniff))
                return DecideCharset();
            return true;
        }
        return Emit(data);
    }

    std::string HeaderCharset() const {
        if (m_replaying)
            return PageCharset::FromContentType(m_replayContentType);
        const char* contentType = nullptr;
        if (m_easy &&
            curl_easy_getinfo(m_easy.get(), CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK &&
            contentType)
            return PageCharset::FromContentType(contentType);
        return {};
    }

    bool DecideCharset() {
        const PageCharset::Decision decision = PageCharset::Decide(m_sniff, m_headerCharset);
        m_converter = std::make_unique<CharsetConverter>(
            decision.encoding->name, [this] { return m_abort && m_abort->IsAborted(); });
        const std::string held = std::move(m_sniff);
        m_sniff.clear();
        return Emit(std::string_view(held).substr(decision.bomBytes));
    }

    // UTF-8 (and undeclared) text goes from libcurl's buffer straight into the lines; the cap
    // on what arrives holds it. A converted page can grow (one byte of some charsets becomes
    // three of UTF-8), so what it becomes is held to the cap as well.
    bool Emit(std::string_view data) {
        if (!m_converter->IsConverting()) {
            Split(data);
            return true;
        }
        m_converted.clear();
        const bool whole = m_converter->Convert(data, m_converted, TextRoom());
        m_textBytes += m_converted.size();
        Split(m_converted);
        return whole;
    }

    std::size_t TextRoom() const { return m_limits.maxPageBytes - m_textBytes; }

    // Cuts the text at each LF into the sink's lines, leaving out every CR.
    void Split(std::string_view text) {
        if (text.empty())
            return;
        if (m_batchSink) {
            SplitIntoBatch(text);
            return;
        }
        LineStore& lines = *m_sink;
        const bool hasCr = std::memchr(text.data(), '\r', text.size()) != nullptr;
        const char* at = text.data();
        const char* const end = at + text.size();
        while (at < end) {
            const auto* lf = static_cast<const char*>(std::memchr(at, '\n', end - at));
            const char* lineEnd = lf ? lf : end;
            if (at < lineEnd) {
                if (hasCr)
                    AppendWithoutCr(lines, at, lineEnd);
                else
                    lines.Append(std::string_view(at, lineEnd - at));
            }
            if (!lf)
                return;
            lines.EndLine();
            at = lf + 1;
        }
    }

    // While ReadBatches runs: the text goes into the batch in bulk, a block at a time (in
    // pieces between CRs when it has any), and the batch is handed on once it is full.
    void SplitIntoBatch(std::string_view text) {
        LineBatch& batch = m_lineBatch;
        const char* at = text.data();
        const char* const end = at + text.size();
        for (const char* cr; (cr = static_cast<const char*>(std::memchr(at, '\r', end - at)));
             at = cr + 1)
            batch.Append(std::string_view(at, cr - at));
        batch.Append(std::string_view(at, end - at));
        // Even a part made only of CRs opens a line: "a\n\r" ends in an empty line.
        const auto* lf = static_cast<const char*>(::memrchr(text.data(), '\n', text.size()));
        batch.SetOpen(lf ? lf + 1 < end : true);
        // A line longer than kLongLineBytes is searched in windows as it arrives, many to a
        // batch, so that the scan has lines to share out and a check a short line to look at.
        if (m_wholeLines)
            batch.CutIntoWindows(kLongLineBytes, kLongLineWindow, kLongLineOverlap);
        if (BatchBytes() >= m_batchBytes)
            HandOverBatch();
    }

    // The sink takes the whole lines; the open one stays, at the start of the batch. A sink
    // that says stop ends the transfer: the next block is refused.
    // What a full batch holds: its whole lines, or with ReadText all of it.
    std::size_t BatchBytes() const {
        return m_wholeLines ? m_lineBatch.Lines().size() : m_lineBatch.Text().size();
    }

    void HandOverBatch() {
        if (!m_wholeLines) {
            // The text as it came, cut anywhere: a line longer than a batch is never held whole.
            if (!m_sinkStopped && !(*m_batchSink)(m_lineBatch.Text()))
                m_sinkStopped = true;
            m_lineBatch.RemoveText();
            return;
        }
        if (!m_sinkStopped && !(*m_batchSink)(m_lineBatch.Lines()))
            m_sinkStopped = true;
        m_lineBatch.RemoveLines();
    }

    // Even a part made only of CRs opens a line: "a\n\r" ends in an empty line.
    static void AppendWithoutCr(LineStore& lines, const char* at, const char* end) {
        for (;;) {
            const auto* cr = static_cast<const char*>(std::memchr(at, '\r', end - at));
            lines.Append(std::string_view(at, (cr ? cr : end) - at));
            if (!cr)
                return;
            at = cr + 1;
        }
    }

    // At the end of the transfer: flush the converter; a last line without LF is a line when
    // the body is complete, and dropped when it broke off.
    void FinishText() {
        bool whole = m_converter || DecideCharset();
        if (whole && m_result == CURLE_OK && m_converter->IsConverting()) {
            m_converted.clear();
            whole = m_converter->Finish(m_converted, TextRoom());
            m_textBytes += m_converted.size();
            Split(m_converted);
        }
        if (!whole && m_result == CURLE_OK)
            m_result = CURLE_WRITE_ERROR;
        if (m_batchSink) {
            if (m_result != CURLE_OK)
                m_lineBatch.DropOpenLine();
            else
                m_lineBatch.EndOpenLine();
        } else if (m_result != CURLE_OK) {
            m_sink->DropOpenLine();
        } else if (m_sink->HasOpenLine()) {
            m_sink->EndLine();
        }
        m_bFinished = true;
    }

    FetchAbort* m_abort;
    Limits m_limits;
    Request m_request;

    std::unique_ptr<CURLU, UrlFree> m_url;
    std::unique_ptr<curl_slist, SlistFree> m_headers;
    std::unique_ptr<CURLM, MultiFree> m_multi;
    std::unique_ptr<CURL, EasyFree> m_easy;
    bool m_bAdded = false;
    UniqueFd m_file;           // a local file, read without libcurl
    bool m_bLocalText = false; // a local file whose name says it is plain text
    std::string m_fileBlock;

    bool m_replaying = false;
    std::vector<std::string> m_replay;
    std::size_t m_nextChunk = 0;
    std::string m_replayContentType;

    bool m_bOpened = false;
    bool m_bDone = false;
    CURLcode m_result = CURLE_OK;
    std::string m_error;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    int m_blockStatus = 0;
    std::string m_blockPhrase;
    bool m_bBlockHasLocation = false;
    std::string m_statusPhrase; // of the page's own response
    std::string m_blockRetryAfter;
    std::string m_retryAfter; // of the page's own response

    std::size_t m_received = 0;  // body bytes as they arrived (after decompression)
    std::size_t m_textBytes = 0; // what a converted body has become
    std::string m_sniff;         // body start held back while the charset is not known
    std::string m_headerCharset; // the Content-Type header's label
    std::unique_ptr<CharsetConverter> m_converter;
    std::string m_converted; // a block of the body after conversion
    // Lines that arrived with the headers, before a read began; the read takes them first.
    LineStore m_queue;
    LineStore* m_sink = &m_queue;
    // While ReadBatches runs: where full batches go, and how large they grow.
    LineBatch m_lineBatch;
    bool m_bPaused = false; // a block is held back by libcurl until the queue has been read
    const BatchSink* m_batchSink = nullptr;
    std::size_t m_batchBytes = 0;
    bool m_wholeLines = true;
    bool m_sinkStopped = false;
    bool m_bFinished = false; // the converter has been flushed at the end
};

CPageFetcher::CPageFetcher(const std::string& address, FetchAbort* abort)
    : CPageFetcher(address, abort, Limits()) {}

CPageFetcher::CPageFetcher(const std::string& address, FetchAbort* abort, const Limits& limits)
    : CPageFetcher(address, abort, limits, Request()) {}

CPageFetcher::CPageFetcher(const std::string& address, FetchAbort* abort, const Limits& limits,
                           const Request& request)
    : m_pTransfer(std::make_unique<Transfer>(abort, limits, request)) {
    if (m_pTransfer->Start(address) && m_pTransfer->Open()) {
        m_bFailed = 0;
        return;
    }
    m_errorText = m_pTransfer->Reason();
    if (m_errorText.empty())
        m_errorText = "No response";
    m_pTransfer.reset(); // nothing else of a failed open is kept
}

CPageFetcher::CPageFetcher(std::unique_ptr<Transfer> transfer)
    : m_pTransfer(std::move(transfer)), m_bFailed(0) {}

std::unique_ptr<CPageFetcher> CPageFetcher::ForChunks(std::vector<std::string> chunks,
                                                      const std::string& contentType,
                                                      const Limits& limits) {
    auto transfer = std::make_unique<Transfer>(nullptr, limits);
    transfer->StartReplay(std::move(chunks), contentType);
    return std::unique_ptr<CPageFetcher>(new CPageFetcher(std::move(transfer)));
}

CPageFetcher::~CPageFetcher() = default;

CPageFetcher::ReadResult CPageFetcher::ReadAllLines(LineStore& lines) {
    if (m_bFailed || !m_pTransfer)
        return ReadResult::Failed;
    return m_pTransfer->ReadAllLines(lines);
}

CPageFetcher::ReadResult CPageFetcher::ReadBatches(const BatchSink& sink, std::size_t batchBytes) {
    if (m_bFailed || !m_pTransfer)
        return ReadResult::Failed;
    return m_pTransfer->ReadBatches(sink, std::max<std::size_t>(batchBytes, 1), true);
}

CPageFetcher::ReadResult CPageFetcher::ReadText(const BatchSink& sink, std::size_t batchBytes) {
    if (m_bFailed || !m_pTransfer)
        return ReadResult::Failed;
    return m_pTransfer->ReadBatches(sink, std::max<std::size_t>(batchBytes, 1), false);
}

long CPageFetcher::GetResponseCode() const {
    return m_pTransfer ? m_pTransfer->ResponseCode() : 0;
}

std::string CPageFetcher::GetErrorText() const {
    return m_pTransfer ? m_pTransfer->Reason() : m_errorText;
}

std::string CPageFetcher::GetContentType() const {
    return m_pTransfer ? m_pTransfer->MediaType() : std::string();
}

std::string CPageFetcher::GetStatusText() const {
    return m_pTransfer ? m_pTransfer->StatusPhrase() : std::string();
}

std::string CPageFetcher::GetCharset() const {
    return m_pTransfer ? m_pTransfer->Charset() : std::string();
}

std::string CPageFetcher::GetRetryAfter() const {
    return m_pTransfer ? m_pTransfer->RetryAfter() : std::string();
}

std::string CPageFetcher::GetEffectiveUrl() const {
    return m_pTransfer ? m_pTransfer->EffectiveUrl() : std::string();
}

bool CPageFetcher::WasRedirected() const {
    return m_pTransfer && m_pTransfer->Redirected();
}

std::vector<std::string> CPageFetcher::GetCookies() const {
    return m_pTransfer ? m_pTransfer->Cookies() : std::vector<std::string>();
}

std::string CPageFetcher::DefaultUserAgent() {
    return std::string("Tarvolk/") + TarvolkVersion::kFull + " (+" + TarvolkVersion::kHomepage +
           ")";
}
