#pragma once

// The theme in force, CurrentTheme, and the callers that change it. Opening
// a project and loading the last-used configuration store the name first
// and clear it when the theme is not found (ProjectSession); a theme chosen
// by name (a reviewed capture file's companion, the highlighter editor)
// goes through ChooseTheme. Every caller then has the display apply its
// keyword list anew. An error of the loader passes on unchanged, and the
// caller's later steps do not run.

#include "highlight/HighlightKeywordLoader.h"

#include <QString>

#include <functional>

namespace qv {

struct ThemeHooks {
    // Empties the display's keyword list and fills it from the named theme;
    // false when there is no theme of that name.
    std::function<bool(const QString& theme)> LoadHighlightKeywords;
    // Has the display mark everything it shows anew.
    std::function<void()> ApplyHighlighting;
};

// An empty name changes nothing. Otherwise (without a loader the name is
// simply taken) the theme is loaded, becomes
// currentTheme when found and clears it when not, and the display applies
// its list anew.
void ChooseTheme(const QString& name, QString& currentTheme, const ThemeHooks& hooks);

// The theme and keyword files the program reads: the program folder's, or
// the user's copies where the program folder cannot be written.
HighlightFiles ProgramHighlightFiles();

// "Highlight" of section "Config" of a capture file's companion file; empty
// when the companion is missing or cannot be read.
QString CompanionTheme(const QString& captureFile);

} // namespace qv
