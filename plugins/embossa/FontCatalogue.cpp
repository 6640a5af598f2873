// Font file discovery and the family filter of the relief tool.
#include "embossa/FontCatalogue.h"

#include "orbibase/AppDataLocation.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardItemModel>

namespace ReliefFonts {

namespace {
constexpr int nameRole = Qt::UserRole + 1;
constexpr int pathRole = Qt::UserRole + 2;

// Matched whole and with case, so "Script" does not touch "Segoe Script", which needs its own
// entry. The names are decoded as UTF-8 below, so the Chinese ones need this source to stay UTF-8.
const char* const excludedFamilies[] = {"Bookshelf Symbol 7",
                                        "Marlett",
                                        "MS Outlook",
                                        "MS Reference Specialty",
                                        "Symbol",
                                        "Webdings",
                                        "Wingdings",
                                        "Wingdings 2",
                                        "Wingdings 3",
                                        "MT Extra",
                                        "Cambria Math",
                                        "Javanese Text",
                                        "Modern No. 20",
                                        "Script",
                                        "Segoe Print",
                                        "Segoe Script",
                                        "新宋体",
                                        "Snap ITC",
                                        "Source Han Sans CN",
                                        "思源黑体 CN Bold",
                                        "思源黑体 CN Normal"};
} // namespace

// Worked out on the first call and kept, so the QCoreApplication must exist by then for its folder
// to be known.
const std::set<QString>& searchRoots() {
    static const std::set<QString> roots = [] {
        const QString appDir = QCoreApplication::applicationDirPath();
        // An application folder "/opt/tool/bin" gives the parent "/opt/tool", and so the root
        // "/opt/tool/Resources/resources".
        const QString parent = appDir.left(appDir.lastIndexOf(QLatin1Char('/')));
        // The set sorts the paths and merges equal ones, so string order, not the order written
        // here, decides which root is scanned first.
        return std::set<QString>{
            appDir, QStringLiteral("%1/resources").arg(appDir),
            QStringLiteral("%1/Resources/resources").arg(parent),
            QStringLiteral("%1/resources").arg(orbibase::getOrCreateAppDataLocation(QString()))};
    }();
    return roots;
}

FontTable scanFontRoots(const std::set<QString>& roots) {
    FontTable table;
    for (const QString& root : roots) {
        // Without a sub-folder flag the iterator sees just the folder's direct entries; a missing
        // folder yields none.
        QDirIterator it(QStringLiteral("%1/fonts").arg(root));
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            if (!info.isFile() || info.suffix() != QLatin1String("ttf"))
                continue;
            // "Noto.Sans.ttf" is filed under "Noto", so a "Noto.ttf" met later is skipped.
            if (!table.contains(info.baseName()))
                table.insert(info.baseName(), info.absoluteFilePath());
        }
    }
    return table;
}

// Fonts added while the program runs are not seen until it restarts.
const FontTable& fontFiles() {
    static const FontTable table = scanFontRoots(searchRoots());
    return table;
}

// The model has no parent, so the caller must delete it.
QStandardItemModel* createFontModel(const FontTable& table) {
    auto* model = new QStandardItemModel();
    model->setItemRoleNames({{nameRole, "name"}, {pathRole, "path"}});
    QList<QStandardItem*> rows;
    rows.reserve(table.size());
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        auto* item = new QStandardItem();
        item->setData(it.key(), nameRole);
        item->setData(it.value(), pathRole);
        rows.append(item);
    }
    // The items become one column, a row each in key order, and the model now owns them.
    model->appendColumn(rows);
    return model;
}

QStringList filterFontFamilies(QStringList families) {
    QStringList excluded;
    for (const char* name : excludedFamilies)
        excluded.append(QString::fromUtf8(name));
    // A match uses up both the family and its excluded name, and `i` stays put because the next
    // family has moved into its place. Of "Arial", "Symbol", "Symbol" the first "Symbol" goes and
    // the second stays.
    for (int i = 0; i < families.size() && !excluded.isEmpty();) {
        const int found = excluded.indexOf(families.at(i));
        if (found < 0) {
            ++i;
            continue;
        }
        families.removeAt(i);
        excluded.removeAt(found);
    }
    return families;
}

} // namespace ReliefFonts
