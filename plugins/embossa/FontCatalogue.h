#pragma once
// The relief tool's fonts: the TrueType files shipped with the application
// or put in the user's data folder, and the filter that drops symbol and
// special families from the system's list.

#include <QMap>
#include <QString>
#include <QStringList>

#include <set>

class QStandardItemModel;

namespace ReliefFonts {

// Base name (the file name up to its first dot) to absolute path, in QString order.
using FontTable = QMap<QString, QString>;

// The four folders searched for "fonts" sub-folders, in QString order.
const std::set<QString>& searchRoots();
// The .ttf files of "<root>/fonts" for each root in order; the first file
// found under a base name wins.
FontTable scanFontRoots(const std::set<QString>& roots);
// The table of searchRoots(), scanned once per process.
const FontTable& fontFiles();
// One row per table entry: role 257 "name" the base name, 258 "path" the path.
QStandardItemModel* createFontModel(const FontTable& table);
// `families` without the excluded symbol and special fonts; each excluded
// name drops one entry.
QStringList filterFontFamilies(QStringList families);

} // namespace ReliefFonts
