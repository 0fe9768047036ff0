// SPDX-License-Identifier: Apache-2.0
#include "core/Preferences.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

// Drives the preference store through hand-edited files, setters and a fresh reload, and compares
// the saved bytes exactly. Load fills the object from the file, Set changes its lines in memory
// and Save writes them out, so a second object sees a change after Save and its own Load. With no
// file, the getters that take a fallback return it.
TEST(Preferences, MissingFileGivesDefaults) {
    TempDataDir dir;
    Preferences prefs;
    prefs.Load();
    EXPECT_FALSE(prefs.Get(PreferenceKeys::kMatchMode));
    EXPECT_EQ(prefs.GetOr(PreferenceKeys::kSmtpSecurity, "none"), "none");
    EXPECT_TRUE(prefs.GetFlag(PreferenceKeys::kNotify, true));
}

TEST(Preferences, ReadsHandEditedLinesAndKeepsWhatItDoesNotKnow) {
    TempDataDir dir;
    dir.Write(Preferences::kFileName, "# my settings\r\n"
                                      "  match.mode=text  \n"
                                      "\n"
                                      "future.key = something = odd\r\n"
                                      "alerts.new_only = YES\r\n"
                                      "stray line\r\n"
                                      "match.mode = rendered\r\n");
    Preferences prefs;
    prefs.Load();
    EXPECT_EQ(prefs.Get(PreferenceKeys::kMatchMode), "rendered"); // the last one counts
    // The line splits at its first equals sign, so a value may contain further ones.
    EXPECT_EQ(prefs.Get("future.key"), "something = odd");
    EXPECT_TRUE(prefs.GetFlag(PreferenceKeys::kNewOnly, false));

    ASSERT_TRUE(prefs.Set(PreferenceKeys::kMatchMode, "source"));
    ASSERT_TRUE(prefs.Set(PreferenceKeys::kSmtpUser, "alice"));
    ASSERT_TRUE(prefs.Save());
    // Set rewrote the last match.mode line, the one Get reads; the earlier duplicate keeps its
    // value and spacing. The new key goes to the end, and lines that ended in a bare LF now end in
    // CRLF.
    EXPECT_EQ(dir.Read(Preferences::kFileName), "# my settings\r\n"
                                                "  match.mode=text  \r\n"
                                                "\r\n"
                                                "future.key = something = odd\r\n"
                                                "alerts.new_only = YES\r\n"
                                                "stray line\r\n"
                                                "match.mode = source\r\n"
                                                "smtp.user = alice\r\n");
    Preferences again;
    again.Load();
    EXPECT_EQ(again.Get(PreferenceKeys::kMatchMode), "source");
    EXPECT_EQ(again.Get(PreferenceKeys::kSmtpUser), "alice");
}

TEST(Preferences, RefusesWhatWouldBreakTheFile) {
    Preferences prefs;
    EXPECT_FALSE(prefs.Set("", "x"));
    EXPECT_FALSE(prefs.Set("a=b", "x"));
    EXPECT_FALSE(prefs.Set("a b", "x"));
    EXPECT_FALSE(prefs.Set("#a", "x"));
    // Written out as it stands, this value would read back as two lines, the second one setting
    // match.mode.
    EXPECT_FALSE(prefs.Set("smtp.user", "alice\r\nmatch.mode = text"));
    // The explicit length of 3 carries the NUL byte into the string; the bare literal would stop
    // after "a".
    EXPECT_FALSE(prefs.Set("smtp.user", std::string("a\0b", 3)));
    EXPECT_TRUE(prefs.Lines().IsEmpty());
}

TEST(Preferences, FlagsAndRemove) {
    Preferences prefs;
    prefs.SetFlag(PreferenceKeys::kCloseToTray, true);
    EXPECT_TRUE(prefs.GetFlag(PreferenceKeys::kCloseToTray, false));
    prefs.Set(PreferenceKeys::kCloseToTray, "maybe");
    EXPECT_FALSE(prefs.GetFlag(PreferenceKeys::kCloseToTray, false));
    prefs.Remove(PreferenceKeys::kCloseToTray);
    // Get would test true for any stored value, even "maybe", so this shows that the key itself is
    // gone.
    EXPECT_FALSE(prefs.Get(PreferenceKeys::kCloseToTray));
}
