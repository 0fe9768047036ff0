// SPDX-License-Identifier: Apache-2.0
#include "render/SchemeGuard.h"

#include <QUrl>

bool SchemeGuard::Allows(bool pageIsLocalFile, const QString& scheme) {
    for (const char* allowed : {"http", "https", "ws", "wss", "data", "blob"}) {
        if (scheme == QLatin1String(allowed))
            return true;
    }
    return pageIsLocalFile && scheme == QLatin1String("file");
}

void SchemeGuard::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (!Allows(m_bLocalFile, info.requestUrl().scheme()))
        info.block(true);
}
