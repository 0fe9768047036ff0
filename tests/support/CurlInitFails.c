// SPDX-License-Identifier: Apache-2.0
// Preloaded into tarvolk-cli by a test (LD_PRELOAD): libcurl's set-up fails, as it would on a
// system whose TLS library cannot start. 2 is CURLE_FAILED_INIT.
long curl_global_init(long flags);

long curl_global_init(long flags) {
    (void)flags;
    return 2;
}
