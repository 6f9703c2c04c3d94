// Reading what a drag carries: the one local file it may hold, by the bytes
// of its path, which need not be UTF-8.
#pragma once

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <optional>

class QMimeData;

struct DroppedFile {
    std::filesystem::path path;  // the bytes as dropped
    QString shownName;           // the same, readable
};

// The path that a text/uri-list names when it names exactly one file: URI
// on this machine: its bytes, percent-decoded, without fragment or query.
// Nothing for several URIs, another scheme or host, a malformed escape or
// an escaped slash, or a path no file can have. Reads no file.
std::optional<QByteArray> SingleLocalPath(const QByteArray& uriList);

// The bytes of a path as text: each name in it as UTF-8 where it is UTF-8,
// else as code page 932, as old Japanese archives leave their names.
QString ReadableName(const QByteArray& pathBytes);
QString ReadableName(const std::filesystem::path& path);

// The file a drag holds when it holds exactly one local regular file.
std::optional<DroppedFile> DroppedLocalFile(const QMimeData& data);
