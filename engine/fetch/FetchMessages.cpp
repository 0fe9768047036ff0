// SPDX-License-Identifier: Apache-2.0
#include "engine/fetch/FetchMessages.h"

#include <utility>

namespace FetchMessages {

namespace {

// The reason phrases of the error statuses in use, so that HTTP/2 pages (which send no phrase)
// and servers with phrases of their own read the same.
const std::pair<long, const char*> kPhrases[] = {
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Content Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Content"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {425, "Too Early"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
};

} // namespace

// Builds error entries as plain strings, with no state beyond a constant table of phrases. Both
// functions put the address in unchanged, and leave out the reason or phrase, with its punctuation
// or blank, when it is empty.
std::string UnableToOpen(const std::string& address, const std::string& reason) {
    std::string message = kUnableToOpen + address;
    if (!reason.empty())
        message += " (" + reason + ")";
    return message;
}

std::string HttpError(long status, const std::string& serverPhrase, const std::string& address) {
    // The empty string tells the caller that this status is no error entry.
    if (status < 400 || status > 599)
        return {};
    // The server's phrase is only the starting value: it survives when the table has no row for
    // the status, such as 599.
    std::string phrase = serverPhrase;
    // A row replaces whatever the server sent, so 404 with the phrase "Oops" still reads "HTTP 404
    // Not Found".
    for (const auto& [code, standard] : kPhrases) {
        if (code == status)
            phrase = standard;
    }
    std::string message = "HTTP " + std::to_string(status);
    // Without this test, a status with no phrase would leave two blanks before the dash; 599 gives
    // "HTTP 599 - ADDRESS".
    if (!phrase.empty())
        message += " " + phrase;
    return message + " - " + address;
}

} // namespace FetchMessages
