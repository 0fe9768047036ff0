// SPDX-License-Identifier: Apache-2.0
// The error-list texts of failed opens and of pages that answer with an error status.
#include "engine/fetch/FetchMessages.h"

#include <gtest/gtest.h>

namespace {

// Compares the texts that the message functions return with exact strings, call by call, with no
// state kept between them. An empty text means that the status is no error.
TEST(FetchMessagesTest, OpenFailuresSayWhy) {
    EXPECT_EQ(FetchMessages::UnableToOpen("http://127.0.0.1:9/", "Connection refused"),
              "Unable to open requested URL - http://127.0.0.1:9/ (Connection refused)");
    // Without a reason the parentheses must go too.
    EXPECT_EQ(FetchMessages::UnableToOpen("x", ""), "Unable to open requested URL - x");
}

TEST(FetchMessagesTest, ErrorStatusesOnly) {
    const std::string page = "http://example.org/gone";
    // Both edges are here: 400 and 599 give a message, 399 and 600 give none. The server's phrase
    // is used only where the status has no standard one, as for 599; 499 has neither, so the dash
    // follows the number.
    const struct {
        long status;
        const char* serverPhrase;
        const char* message;
    } cases[] = {
        {404, "Not Found", "HTTP 404 Not Found - http://example.org/gone"},
        {404, "Nope", "HTTP 404 Not Found - http://example.org/gone"},       // the standard phrase
        {503, "", "HTTP 503 Service Unavailable - http://example.org/gone"}, // HTTP/2
        {599, "Odd Thing", "HTTP 599 Odd Thing - http://example.org/gone"},
        {499, "", "HTTP 499 - http://example.org/gone"},
        {400, "", "HTTP 400 Bad Request - http://example.org/gone"},
        {200, "OK", ""},
        {304, "Not Modified", ""},
        {399, "", ""},
        {600, "", ""},
        {0, "", ""}, // a local file
    };
    for (const auto& c : cases)
        EXPECT_EQ(FetchMessages::HttpError(c.status, c.serverPhrase, page), c.message) << c.status;
}

} // namespace
