// Reading what a drag carries: the one local file it may hold, by the bytes
// of its path, which need not be UTF-8.
#pragma once

#include <QString>

#include <filesystem>
#include <optional>

class QMimeData;

struct DroppedFile {
    std::filesystem::path path;  // the bytes as dropped
    QString shownName;           // the same, readable
};

// The file a drag holds when it holds exactly one local file that is not a
// folder; nothing for several files, a folder or any other URL.
std::optional<DroppedFile> DroppedLocalFile(const QMimeData& data);
