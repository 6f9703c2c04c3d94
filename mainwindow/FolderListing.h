// What a folder holds, each name kept as the bytes it is stored as: a name
// need not be UTF-8 (old Japanese archives leave Shift-JIS names), and a
// QString could not hold it to name the file again.
#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QString>

#include <filesystem>
#include <vector>

struct FolderEntry {
    std::filesystem::path path;  // the folder's path and the name, as stored
    QString shownName;           // the name, readable
    bool folder = false;
    qint64 size = -1;  // -1 where it cannot be read, and for a folder
    QDateTime modified;
};

// The path the toolkit names in a QString, in the file system's bytes.
std::filesystem::path PathOf(const QString& localPath);

// The entries of `folder`, those whose name begins with a dot only when
// `hidden`. An entry whose details cannot be read is listed without them;
// a folder that cannot be read lists nothing.
std::vector<FolderEntry> ListFolder(const std::filesystem::path& folder, bool hidden);

// A place to start from, as the dialog's side list shows it.
struct Place {
    QString name;
    std::filesystem::path path;
};

// The home folder, the desktop and music folders where the user's XDG
// folders name them and they exist, the whole file system, and each volume
// mounted under /media/USER, /run/media/USER or /mnt.
std::vector<Place> Places();

// The entries in the dialog's columns: name, size, type and date, folders
// before files in every order.
class FolderModel final : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    void Show(std::vector<FolderEntry> entries);
    const FolderEntry& Entry(const QModelIndex& index) const;
    // The row of the entry of that name, or -1.
    int RowOf(const QString& shownName) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    void Sort();
    std::vector<FolderEntry> entries_;
    int sortColumn_ = 0;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};
