// SPDX-License-Identifier: Apache-2.0
#include "ui/SearchWordsDlg.h"

#include "core/SettingsStore.h"

CSearchWordsDlg::CSearchWordsDlg(QWidget* parent)
    : CListEditDlg(parent, QStringLiteral("Edit Search Words"),
                   QStringLiteral("Enter Word or Phrase (case ignored)"), g_searchWords,
                   ListRules::Kind::SearchWords) {}
