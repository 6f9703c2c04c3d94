/*
 * Reads folders from the file system and turns them into rows a view can show, sort and search,
 * with Japanese labels. ListFolder collects entries whose paths keep their raw bytes beside a
 * readable name; the list reaches the model through Show, which takes it over and sorts it. Views
 * then ask by row and column, and Entry leads from a row back to the stored path. Places uses the
 * same listing to look for mounted volumes. File system errors end as missing details or shorter
 * lists, not as exceptions.
 */
#include "FolderListing.h"

#include "FileDrop.h"

#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLocale>
#include <QStandardPaths>
#include <QStyle>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace {

// Whether another file system is mounted at `folder`.
bool IsMountPoint(const std::filesystem::path& folder)
{
    // A mounted folder's device number differs from that of the folder holding it. "/" is its own
    // parent_path, so it never counts, and a failed stat counts as no mount.
    struct stat own = {};
    struct stat parent = {};
    return ::stat(folder.c_str(), &own) == 0 && S_ISDIR(own.st_mode)
           && ::stat(folder.parent_path().c_str(), &parent) == 0 && own.st_dev != parent.st_dev;
}

QString UserName()
{
    // The user database may hold no entry for this user; only then does the environment decide.
    const passwd* user = ::getpwuid(::getuid());
    return user != nullptr ? QString::fromLocal8Bit(user->pw_name) : qEnvironmentVariable("USER");
}

QLocale Japanese()
{
    // Fixed, whatever the system's locale, so that sizes, dates and name order agree with the
    // Japanese labels.
    return QLocale(QLocale::Japanese, QLocale::Japan);
}

// The values index the header names in headerData, so both must keep one order; the last is the
// count.
enum Column { nameColumn, sizeColumn, typeColumn, dateColumn, columns };

// What a Japanese desktop calls a file of this kind: folders, and files by
// their extension.
QString TypeOf(const FolderEntry& entry)
{
    if (entry.folder) return QStringLiteral("フォルダー");
    // Only the last dot counts: "a.tar.gz" gives "GZ ファイル". A leading dot, as in ".profile", or a
    // closing one, as in "notes.", marks no extension.
    const qsizetype dot = entry.shownName.lastIndexOf(u'.');
    if (dot <= 0 || dot == entry.shownName.size() - 1) return QStringLiteral("ファイル");
    return entry.shownName.mid(dot + 1).toUpper() + QStringLiteral(" ファイル");
}

}  // namespace

std::filesystem::path PathOf(const QString& localPath)
{
    return std::filesystem::path(QFile::encodeName(localPath).toStdString());
}

std::vector<FolderEntry> ListFolder(const std::filesystem::path& folder, bool hidden)
{
    std::vector<FolderEntry> entries;
    std::error_code error;
    // With an error code, neither opening nor stepping throws: a failure ends the loop, and the
    // entries read so far are returned.
    for (auto it = std::filesystem::directory_iterator(folder, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        FolderEntry entry;
        entry.path = it->path();
        entry.shownName = ReadableName(entry.path.filename());
        if (!hidden && entry.path.filename().native().starts_with('.')) continue;
        // Through a link, as a file manager shows it.
        struct stat status = {};
        // Where this fails, as for a link to nothing, the entry keeps its defaults (a file, size
        // -1, no date) and is still listed.
        if (::stat(entry.path.c_str(), &status) == 0) {
            entry.folder = S_ISDIR(status.st_mode);
            if (!entry.folder) entry.size = status.st_size;
            entry.modified = QDateTime::fromSecsSinceEpoch(status.st_mtim.tv_sec);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<Place> Places()
{
    const std::filesystem::path home = PathOf(QDir::homePath());
    std::vector<Place> places{{QStringLiteral("ホーム"), home}};
    const std::pair<QStandardPaths::StandardLocation, QString> userFolders[] = {
        {QStandardPaths::DesktopLocation, QStringLiteral("デスクトップ")},
        {QStandardPaths::MusicLocation, QStringLiteral("ミュージック")},
    };
    for (const auto& [location, name] : userFolders) {
        // A user folder set to the home folder itself is one the user has none of.
        const std::filesystem::path path = PathOf(QStandardPaths::writableLocation(location));
        std::error_code error;
        if (!path.empty() && path != home && std::filesystem::is_directory(path, error)) places.push_back({name, path});
    }
    places.push_back({QStringLiteral("ファイルシステム"), "/"});
    const QString user = UserName();
    const std::filesystem::path mountFolders[] = {PathOf(QStringLiteral("/media/") + user),
                                                  PathOf(QStringLiteral("/run/media/") + user), "/mnt"};
    for (const std::filesystem::path& mountFolder : mountFolders) {
        if (IsMountPoint(mountFolder)) places.push_back({ReadableName(mountFolder), mountFolder});
        // A mount folder that does not exist lists nothing and so needs no check. Hidden names are
        // included, since a volume may be mounted under one.
        for (const FolderEntry& entry : ListFolder(mountFolder, true))
            if (IsMountPoint(entry.path)) places.push_back({entry.shownName, entry.path});
    }
    return places;
}

void FolderModel::Show(std::vector<FolderEntry> entries)
{
    // The reset makes views drop their old indexes, whose rows now mean other entries. Sorting
    // inside it keeps the chosen order from folder to folder.
    beginResetModel();
    entries_ = std::move(entries);
    Sort();
    endResetModel();
}

const FolderEntry& FolderModel::Entry(const QModelIndex& index) const
{
    // The reference holds only until the next Show or sort, which replace or move the entries.
    return entries_.at(index.row());
}

int FolderModel::RowOf(const QString& shownName) const
{
    // Names of different bytes can read the same, one in UTF-8 and one in code page 932; the first
    // in the present order is found.
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const FolderEntry& entry) { return entry.shownName == shownName; });
    return found == entries_.end() ? -1 : static_cast<int>(found - entries_.begin());
}

int FolderModel::rowCount(const QModelIndex& parent) const
{
    // Entries have no children: a valid parent is a cell, and a table has nothing below it.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int FolderModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns;
}

QVariant FolderModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    const FolderEntry& entry = Entry(index);
    if (role == Qt::DecorationRole && index.column() == nameColumn) {
        // Fetched at the first request and shared by every row after that.
        static const QIcon folderIcon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
        static const QIcon fileIcon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
        return entry.folder ? folderIcon : fileIcon;
    }
    // A name too long for its column shows whole when pointed at.
    if (role == Qt::ToolTipRole && index.column() == nameColumn) return entry.shownName;
    if (role == Qt::TextAlignmentRole && index.column() == sizeColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    // The name field's completion asks for the edit role.
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    switch (index.column()) {
    case nameColumn:
        return entry.shownName;
    case sizeColumn:
        // The unknown size, -1, shows as blank. Units are steps of 1024 with one decimal, so 1536
        // bytes reads as 1.5 of the first unit.
        return entry.size < 0 ? QString()
                              : Japanese().formattedDataSize(entry.size, 1, QLocale::DataSizeTraditionalFormat);
    case typeColumn:
        return TypeOf(entry);
    case dateColumn:
        return entry.modified.isValid() ? Japanese().toString(entry.modified, QLocale::ShortFormat) : QString();
    }
    return {};
}

QVariant FolderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const QString names[] = {QStringLiteral("名前"), QStringLiteral("サイズ"), QStringLiteral("種類"),
                                    QStringLiteral("更新日時")};
    return section >= 0 && section < columns ? names[section] : QVariant();
}

void FolderModel::sort(int column, Qt::SortOrder order)
{
    // Remembered because Show sorts by them again.
    sortColumn_ = column;
    sortOrder_ = order;
    beginResetModel();
    Sort();
    endResetModel();
}

void FolderModel::Sort()
{
    QCollator collator(Japanese());
    // Digits compare as numbers: "file2" comes before "file10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Equal values, such as the -1 every folder has for size, fall through to the name, as does
    // the name column itself.
    const auto before = [&](const FolderEntry& a, const FolderEntry& b) {
        switch (sortColumn_) {
        case sizeColumn:
            if (a.size != b.size) return a.size < b.size;
            break;
        case typeColumn:
            if (const int order = collator.compare(TypeOf(a), TypeOf(b)); order != 0) return order < 0;
            break;
        case dateColumn:
            if (a.modified != b.modified) return a.modified < b.modified;
            break;
        }
        return collator.compare(a.shownName, b.shownName) < 0;
    };
    // Folders come first whichever way the rest runs.
    std::stable_sort(entries_.begin(), entries_.end(), [&](const FolderEntry& a, const FolderEntry& b) {
        if (a.folder != b.folder) return a.folder;
        // Descending swaps the arguments instead of negating the result: a negated comparison
        // would put two equal entries each before the other, which std::stable_sort does not
        // allow.
        return sortOrder_ == Qt::AscendingOrder ? before(a, b) : before(b, a);
    });
}
