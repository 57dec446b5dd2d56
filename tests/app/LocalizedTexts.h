#pragma once

#include <string>

// The text the app shows for an English text through its localisation table. The app's own table
// maps every text to itself, so a screen that skipped the table would pass a check against the
// English text: the app tests run a second time (ctest "app_tests_translated") with a table whose
// every text differs from its key, and caption checks compare with this.
std::string localized(const std::string& english);

// Whether this run uses the table whose texts differ from their keys.
bool runsWithTranslatedTable();
