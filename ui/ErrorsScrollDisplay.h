// SPDX-License-Identifier: Apache-2.0
#pragma once
// The middle pane: the "Errors:" banner and the run's error list, oldest first. A pure display
// of the document, which the frame's owner keeps alive longer than this view.

#include "ui/LineListView.h"

class CWexDoc;

class CErrorsScrollDisplay : public CLineListView {
    Q_OBJECT
public:
    CErrorsScrollDisplay(CWexDoc& doc, QWidget* parent);

protected:
    int LineCount() const override;
    QString Line(int index) const override;

private:
    CWexDoc& m_doc;
};
