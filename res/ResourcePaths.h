// SPDX-License-Identifier: Apache-2.0
#pragma once
// Where the window program finds its pictures: the one list of their resource paths, which the
// frame, the panes, the start-up picture and the About box read, and the resource test checks.
// tarvolk_res compiles the pictures in; a target that links it has them registered before main.

#include <QString>

namespace ResourcePaths {

// The toolbar strip, indexed by image number (Commands.h names them): 0 start, 1 web pages,
// 2 words, 3 search rate, 4 email setup, 5 alert on (struck-through bell, shown while the alert
// is off), 6 stop, 7 alert off (ringing bell, shown while the alert is on). Each is 64 by 64.
inline constexpr int kToolbarImageCount = 8;
inline constexpr const char* kToolbarImages[kToolbarImageCount] = {
    ":/toolbar/search_start.svg", ":/toolbar/edit_websites.svg", ":/toolbar/edit_words.svg",
    ":/toolbar/edit_rate.svg",    ":/toolbar/email_setup.svg",   ":/toolbar/alert_on.svg",
    ":/toolbar/search_stop.svg",  ":/toolbar/alert_off.svg",
};

inline constexpr const char* kSearchResultsBanner = ":/banners/search_results.svg"; // 210 x 35
inline constexpr const char* kErrorsBanner = ":/banners/errors.svg";                // 210 x 35
inline constexpr const char* kSplash = ":/splash.svg";                              // 520 x 317
inline constexpr const char* kAppIcon = ":/icon/tarvolk.svg";                       // square
// The alarm's sound (a short WAV), as the URL a sound effect takes.
inline constexpr const char* kAlarmSound = "qrc:/sounds/alarm.wav";

// The resource path of toolbar image `index`, or an empty string when it is not 0 to 7.
QString ToolbarImage(int index);

} // namespace ResourcePaths
