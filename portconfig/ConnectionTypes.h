#pragma once

// "Connections.LST" beside the program: the connection types the quick start
// offers, a data-packet file (the highlight tables' storage) of three
// columns: ItemNo (integer, the key), ItemDesc (short name, at most 15
// characters) and ItemLongDesc (memo). The program reads it and never
// writes it; SaveConnectionTypes makes the shipped file.

#include <QList>
#include <QString>

namespace qv {

struct TConnectionType {
    int ItemNo = 0;
    QString ItemDesc;
    QString ItemLongDesc;

    bool operator==(const TConnectionType&) const = default;
};

// The file's path in the program folder.
QString ConnectionsFileName();

// The types of the file, sorted by ItemNo. Throws the storage's error for a
// file that is missing or unreadable or lacks one of the three columns.
QList<TConnectionType> LoadConnectionTypes(const QString& fileName);
void SaveConnectionTypes(const QList<TConnectionType>& types, const QString& fileName);

} // namespace qv
