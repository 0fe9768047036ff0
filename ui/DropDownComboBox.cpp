// SPDX-License-Identifier: Apache-2.0
#include "ui/DropDownComboBox.h"

#include <QLineEdit>

CDropDownComboBox::CDropDownComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // The edit field holds exactly what the user typed or picked: no inline completion from
    // the list, and Enter never inserts the text as an item behind the owner's back.
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    setDuplicatesEnabled(true);
    setMaxVisibleItems(10);
}

void CDropDownComboBox::showPopup() {
    Q_EMIT dropDown();
    QComboBox::showPopup();
}
