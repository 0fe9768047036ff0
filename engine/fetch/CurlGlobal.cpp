// SPDX-License-Identifier: Apache-2.0
#include "engine/fetch/CurlGlobal.h"

#include <curl/curl.h>

// Sets libcurl up when constructed; the destructor cleans up only after success.
CurlGlobal::CurlGlobal() : m_bReady(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}

CurlGlobal::~CurlGlobal() {
    if (m_bReady)
        curl_global_cleanup();
}
