// SPDX-License-Identifier: Apache-2.0
#include "ui/ErrorsScrollDisplay.h"

#include "core/WexDoc.h"
#include "res/ResourcePaths.h"

// Feeds a line list from the document's errors, asking it for the count and each text on every
// call and keeping no copy.
CErrorsScrollDisplay::CErrorsScrollDisplay(CWexDoc& doc, QWidget* parent)
    : CLineListView(QLatin1String(ResourcePaths::kErrorsBanner), parent), m_doc(doc) {
    // Called here because the base constructor runs before m_doc is set.
    Refresh();
}

int CErrorsScrollDisplay::LineCount() const {
    return m_doc.GetErrorCount();
}

QString CErrorsScrollDisplay::Line(int index) const {
    return QString::fromStdString(m_doc.GetError(index));
}
