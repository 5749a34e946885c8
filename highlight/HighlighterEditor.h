#pragma once

// What the highlighter editor window holds and the rules it keeps, without
// the window: the theme and keyword tables with their storage, a grid model
// for each, and loading and saving both files.
//
// - The keyword table's filter shows only the keywords of the current theme
//   row; it is switched on after loading and stays on.
// - A new theme gets the smallest positive HighlighterNo no other theme
//   uses (NextHighlighterNo); a new keyword gets the defaults below, also
//   each keyword row read from the file, before the file's cells.
// - Deleting a theme deletes its keywords.
// - Modified: a row of either table was posted or deleted since the files
//   were last loaded or saved.

#include "highlight/MemTable.h"
#include "highlight/MemTableModel.h"
#include "highlight/XMLDataset.h"

#include <QObject>
#include <QString>

namespace qv {

// The new-keyword defaults: black on white, enabled, context 1, every
// option and style off.
inline constexpr qint64 DefaultKeywordFGColor = 0;
inline constexpr qint64 DefaultKeywordBGColor = 16777215;

class THighlighterEditor : public QObject {
    Q_OBJECT
public:
    explicit THighlighterEditor(QObject* parent = nullptr);

    MemTable tblTheme;
    MemTable tblKeywords;
    XMLDataset XMLTheme;
    XMLDataset XMLKeywords;

    // Grid models: the theme grid (Expand, Theme, ShortDesc) and the
    // keyword grid (Enabled as a check box, KeyWord). The keyword model also
    // serves the property panel through currentValue()/setCurrentValue().
    MemTableModel& Themes() { return m_themes; }
    MemTableModel& Keywords() { return m_keywords; }

    // Reads the theme file, and the keyword file only when the theme file
    // exists. Both tables stay open; after a failure they keep the rows
    // read up to it. Returns the file's path and the storage's message
    // ("/x/HKeyWords.XML: Incorrect Record Count Received"), empty on
    // success.
    // Modified is false afterwards, also after a failure (saving the
    // partial tables would overwrite the user's files).
    QString LoadTables(const QString& themeFile, const QString& keywordFile);

    // Posts pending edits, then writes both tables (the keyword table with
    // the keywords of every theme) to temporary files beside the targets
    // and renames them over the old files only when both were written, so
    // a failure leaves both files as they were. Throws EMemTableError for a
    // row that cannot be posted and EXMLDatasetError ("Unable to write to "
    // + path) for a file that cannot be written; Modified then stays true.
    void SaveTables(const QString& themeFile, const QString& keywordFile);

    // The smallest positive number no theme row uses.
    qint64 NextHighlighterNo() const;

    bool Modified() const { return m_modified; }
    // Whether closing now would lose something: Modified, or a row of
    // either table still being edited.
    bool HasUnsavedChanges() const;

    // Before the current theme's keyword panel opens: posts the theme row
    // being edited or inserted. False (the panel stays shut) when there is
    // no theme or the row cannot be posted.
    bool BeforeExpand();

    // Moves to the first theme named exactly `name`; false when none is.
    bool LocateTheme(const QString& name);
    // The Theme of the current theme row (empty when there is none).
    QString CurrentThemeName() const;

private:
    void keywordDefaults(MemTable& keywords);
    bool acceptsKeyword(const MemTable& keywords) const;
    void reapplyKeywordFilter();
    void deleteThemeKeywords();

    MemTableModel m_themes;
    MemTableModel m_keywords;
    bool m_modified = false;
    bool m_loadingThemes = false;
};

} // namespace qv
