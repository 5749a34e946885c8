/*
 * Edits the two highlight tables through two table models, and loads and saves them as files. When
 * the theme row is about to change, the keyword being edited is posted. Deleting a theme also
 * deletes its keywords. A new current theme row refilters the keyword table to rows with the same
 * HighlighterNo. Saving writes both packets to temporary files before either target is renamed. If
 * the second rename fails, the first target is put back. Loading and saving turn the keyword
 * filter off, so all keyword rows are read or written, and then turn it on again.
 */
#include "highlight/HighlighterEditor.h"

#include "highlight/HighlightTables.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <memory>
#include <set>
#include <unistd.h>

namespace qv {
namespace {

EXMLDatasetError UnableToWrite(const QString& path)
{
    // Every failure to produce a file, whether open, serialise, sync or rename, reaches the caller
    // as this one message.
    return EXMLDatasetError(("Unable to write to " + path).toLocal8Bit().toStdString());
}

// A table's packet written completely to a temporary file beside its
// target, ready to replace it.
class PendingFile {
public:
    // The XXXXXX suffix lets QTemporaryFile pick a unique name in the target's own directory, so
    // the later rename stays in that directory.
    PendingFile(XMLDataset& store, const QString& target) : m_target(target), m_temp(target + QStringLiteral(".XXXXXX"))
    {
        if (!m_temp.open())
            throw UnableToWrite(target);
        try {
            // A serialising error is reported as a write failure of the target. The temporary file
            // is still set to auto-remove.
            store.saveToStream(&m_temp);
        } catch (const EXMLDatasetError&) {
            throw UnableToWrite(target);
        }
        // The data is flushed and synced before any rename, so the target is replaced only by a
        // fully written file.
        if (!m_temp.flush() || ::fsync(m_temp.handle()) != 0)
            throw UnableToWrite(target);
        // Keep the permissions of the file replaced (0600 otherwise).
        const QFile::Permissions permissions = QFileInfo::exists(target)
            ? QFile::permissions(target)
            : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        m_temp.setPermissions(permissions);
    }

    ~PendingFile()
    {
        // After a successful save, the extra link to the old contents is dropped here.
        // restoreTarget clears m_backup once it has moved that link back.
        if (!m_backup.isEmpty())
            ::unlink(m_backup.constData());
    }

    // Renames the new file over the target, keeping a link to the old one
    // until the save is done, so that restoreTarget() can put it back.
    void replaceTarget()
    {
        m_temp.close();
        const QByteArray target = QFile::encodeName(m_target);
        m_existed = QFileInfo::exists(m_target);
        if (m_existed) {
            const QByteArray backup = QFile::encodeName(m_temp.fileName()) + ".old";
            // A hard link keeps the old contents under a second name. If linking fails, the save
            // goes on without a backup.
            if (::link(target.constData(), backup.constData()) == 0)
                m_backup = backup;
        }
        // If the rename fails, the temporary file keeps auto-remove and the target is untouched.
        if (std::rename(QFile::encodeName(m_temp.fileName()).constData(), target.constData()) != 0)
            throw UnableToWrite(m_target);
        // The temporary's name is gone after the rename, so auto-removal is turned off.
        m_temp.setAutoRemove(false);
    }

    // Undoes replaceTarget() after a later step failed.
    void restoreTarget()
    {
        const QByteArray target = QFile::encodeName(m_target);
        // If there was no backup but the target existed before, it is left holding the new
        // contents. If the target did not exist before, it is removed.
        if (!m_backup.isEmpty() && std::rename(m_backup.constData(), target.constData()) == 0)
            m_backup.clear();
        else if (!m_existed)
            ::unlink(target.constData());
    }

private:
    QString m_target;
    QTemporaryFile m_temp; // removed unless it replaced the target
    bool m_existed = false;
    QByteArray m_backup; // a link to the replaced file while the save runs
};

// Posts the row a model is editing; its failure is the table's message.
void PostEditing(MemTableModel& model)
{
    // Only a row in edit is posted. A failed post throws, which stops the scroll or the save that
    // called this.
    if (model.isEditing() && !model.run(MemTableModel::Command::Post))
        throw EMemTableError(model.error().toLocal8Bit().toStdString());
}

} // namespace

THighlighterEditor::THighlighterEditor(QObject* parent)
    : QObject(parent),
      // The Expand column only carries the expand button; nothing is stored in it.
      m_themes(tblTheme, {{"Expand", QStringLiteral("   "), false, true},
                          {"Theme", QStringLiteral("Theme")},
                          {"ShortDesc", QStringLiteral("Description")}}),
      m_keywords(tblKeywords, {{"Enabled", QStringLiteral("   "), true}, {"KeyWord", QStringLiteral("Text")}})
{
    OpenThemeTables(tblTheme, tblKeywords, XMLTheme, XMLKeywords);

    tblTheme.setNewRecordHandler([this](MemTable& themes) {
        // While a theme file loads, rows keep the numbers in the file. New numbers are handed out
        // only to rows added outside a load.
        if (!m_loadingThemes)
            themes.fieldByName("HighlighterNo").setAsInteger(NextHighlighterNo());
    });
    tblKeywords.setNewRecordHandler([this](MemTable& keywords) { keywordDefaults(keywords); });
    // The keyword table shows only the rows that acceptsKeyword passes for the current theme row.
    tblKeywords.setRowFilter([this](const MemTable& keywords) { return acceptsKeyword(keywords); });
    tblKeywords.setFiltered(true);

    // A keyword being edited is posted before the theme row changes, and a
    // theme's keywords go with it.
    m_themes.BeforeScroll = [this] { PostEditing(m_keywords); };
    // Runs while the filter still shows the doomed theme's keywords, so deleteThemeKeywords
    // removes just those.
    m_themes.BeforeDelete = [this] { deleteThemeKeywords(); };
    connect(&m_themes, &MemTableModel::currentRowChanged, this, &THighlighterEditor::reapplyKeywordFilter);
    for (MemTableModel* model : {&m_themes, &m_keywords}) {
        // Any post or delete in either model marks the tables modified, until the next successful
        // load or save resets the mark.
        connect(model, &MemTableModel::posted, this, [this] { m_modified = true; });
        connect(model, &MemTableModel::deleted, this, [this] { m_modified = true; });
    }
}

void THighlighterEditor::keywordDefaults(MemTable& keywords)
{
    // Each default is set only if the loaded packet has that column, since a file may replace the
    // designed columns.
    const auto set = [&keywords](const char* name, const QByteArray& text) {
        if (MemField* field = keywords.findField(name))
            field->setAsText(text);
    };
    const MemField* themeNo = tblTheme.findField("HighlighterNo");
    // A new keyword takes the current theme's number, so the filter keeps showing it. Without a
    // current number, none is set.
    if (themeNo && !themeNo->isNull())
        set("HighlighterNo", QByteArray::number(themeNo->asInteger()));
    for (const KeywordFlagColumn& flag : KeywordFlagColumns)
        set(flag.field, "False");
    set("FGColor", QByteArray::number(DefaultKeywordFGColor));
    set("BGColor", QByteArray::number(DefaultKeywordBGColor));
    set("ContextNo", "1");
    set("Enabled", "True");
    set("KeyWord", "");
}

bool THighlighterEditor::acceptsKeyword(const MemTable& keywords) const
{
    if (!tblTheme.isOpen() || !keywords.isOpen())
        return false;
    const MemField* themeNo = tblTheme.findField("HighlighterNo");
    const MemField* ownNo = keywords.findField("HighlighterNo");
    // A missing or null number on either side hides the row, so keywords without a theme never
    // show.
    if (!themeNo || !ownNo || themeNo->isNull() || ownNo->isNull())
        return false;
    return ownNo->asInteger() == themeNo->asInteger();
}

void THighlighterEditor::reapplyKeywordFilter()
{
    if (!tblKeywords.filtered())
        return;
    // If this post fails, the cancel below drops the row's changes, so it keeps its old theme
    // number.
    if (m_keywords.isEditing())
        m_keywords.run(MemTableModel::Command::Post);
    tblKeywords.cancel(); // a row that cannot be posted stays with its old theme
    ControlsDisabled hold(tblKeywords);
    // Turning the filter off and on makes the table test its rows again against the new current
    // theme.
    tblKeywords.setFiltered(false);
    tblKeywords.setFiltered(true);
}

void THighlighterEditor::deleteThemeKeywords()
{
    // Any pending insert or edit is cancelled first. The loop relies on the filter to show only
    // this theme's keywords and stops when none are left.
    tblKeywords.cancel();
    ControlsDisabled hold(tblKeywords);
    while (tblKeywords.recordCount() > 0) {
        tblKeywords.first();
        tblKeywords.deleteRecord();
    }
}

qint64 THighlighterEditor::NextHighlighterNo() const
{
    std::set<qint64> used;
    const MemField& number = tblTheme.fieldByName("HighlighterNo");
    // Every theme row is peeked, not only the current one. Example: with 1, 2 and 4 in use the
    // result is 3; with none in use it is 1.
    for (MemTable::Bookmark mark : tblTheme.rowBookmarks())
        tblTheme.peek(mark, [&] {
            if (!number.isNull())
                used.insert(number.asInteger());
        });
    qint64 candidate = 1;
    while (used.count(candidate))
        ++candidate;
    return candidate;
}

QString THighlighterEditor::LoadTables(const QString& themeFile, const QString& keywordFile)
{
    QString error;
    {
        ControlsDisabled holdThemes(tblTheme);
        ControlsDisabled holdKeywords(tblKeywords);
        // With the filter off, loading reaches every keyword row, not only those of the current
        // theme.
        tblKeywords.setFiltered(false);
        // reading names the file being read when an error is thrown, so the message names the
        // theme or the keyword file.
        QString reading = themeFile;
        // A missing theme file skips both reads and leaves error empty; a missing keyword file
        // skips only its own read.
        if (QFileInfo::exists(themeFile)) {
            try {
                // This keeps the new-record handler from overwriting the loaded numbers. It is
                // reset on both paths.
                m_loadingThemes = true;
                XMLTheme.loadFromFile(themeFile);
                m_loadingThemes = false;
                reading = keywordFile;
                if (QFileInfo::exists(keywordFile))
                    XMLKeywords.loadFromFile(keywordFile);
            } catch (const std::exception& e) {
                m_loadingThemes = false;
                error = reading + QStringLiteral(": ") + QString::fromLocal8Bit(e.what());
            }
        }
        // A packet that defines columns closes the table; one without rows
        // leaves it closed.
        tblTheme.open();
        tblKeywords.open();
    }
    // After any load, failed or not, the tables count as unmodified.
    m_modified = false;
    tblKeywords.setFiltered(true);
    return error;
}

void THighlighterEditor::SaveTables(const QString& themeFile, const QString& keywordFile)
{
    // A failed post throws before any file is touched.
    PostEditing(m_themes);
    PostEditing(m_keywords);
    {
        ControlsDisabled holdKeywords(tblKeywords);
        ControlsDisabled holdThemes(tblTheme);
        // With the filter off, the keyword packet holds every theme's keywords.
        tblKeywords.setFiltered(false);
        try {
            // Both packets are written before either target changes. If the second write throws,
            // the first temporary is auto-removed and neither file is replaced.
            PendingFile themes(XMLTheme, themeFile);
            PendingFile keywords(XMLKeywords, keywordFile);
            themes.replaceTarget();
            try {
                keywords.replaceTarget();
            } catch (...) {
                // The keyword file could not be replaced, so the theme file is put back to its old
                // contents where a backup exists.
                themes.restoreTarget();
                throw;
            }
        } catch (...) {
            // The filter comes back on before the error propagates. m_modified is left as it was.
            tblKeywords.setFiltered(true);
            throw;
        }
        tblKeywords.setFiltered(true);
    }
    m_modified = false;
}

bool THighlighterEditor::HasUnsavedChanges() const
{
    // A row still in edit counts as unsaved, even though no post has set m_modified yet.
    return m_modified || m_themes.isEditing() || m_keywords.isEditing();
}

bool THighlighterEditor::BeforeExpand()
{
    if (m_themes.currentRow() < 0)
        return false;
    // Expansion is refused while the theme row in edit cannot be posted.
    return !m_themes.isEditing() || m_themes.run(MemTableModel::Command::Post);
}

bool THighlighterEditor::LocateTheme(const QString& name)
{
    if (!tblTheme.isOpen() || name.isEmpty() || !tblTheme.findField("Theme"))
        return false;
    const MemField& theme = tblTheme.fieldByName("Theme");
    // Compared as locale-encoded bytes, the form the cells hold. Letter case counts, and the first
    // matching row is chosen.
    const QByteArray wanted = name.toLocal8Bit();
    const std::vector<MemTable::Bookmark> rows = tblTheme.rowBookmarks();
    for (size_t row = 0; row < rows.size(); ++row) {
        bool same = false;
        tblTheme.peek(rows[row], [&] { same = theme.asText() == wanted; });
        if (same)
            return m_themes.setCurrentRow(int(row));
    }
    return false;
}

QString THighlighterEditor::CurrentThemeName() const
{
    const QVariant name = m_themes.currentValue("Theme");
    // A missing value gives an empty string.
    return name.toString();
}

} // namespace qv
