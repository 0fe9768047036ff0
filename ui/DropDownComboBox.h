// SPDX-License-Identifier: Apache-2.0
#pragma once
// An editable combo box that tells its owner each time its list is about to drop down, so the
// owner can refill the list from its data first, whoever opened it (the user or the program).

#include <QComboBox>

class CDropDownComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CDropDownComboBox(QWidget* parent);

    void showPopup() override;

Q_SIGNALS:
    // Emitted before the list shows; the receiver may change the items and the edit text.
    void dropDown();
};
