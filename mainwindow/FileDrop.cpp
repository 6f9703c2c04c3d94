#include "FileDrop.h"

#include <QByteArrayList>
#include <QMimeData>
#include <QStringDecoder>
#include <QSysInfo>

namespace {

// The URIs of a text/uri-list, without its comment lines.
QByteArrayList UriLines(const QByteArray& list)
{
    QByteArrayList uris;
    for (const QByteArray& line : list.split('\n')) {
        const QByteArray uri = line.trimmed();
        if (!uri.isEmpty() && !uri.startsWith('#')) uris << uri;
    }
    return uris;
}

// The path of a file: URI on this machine, percent-decoded to raw bytes.
std::optional<QByteArray> LocalPathBytes(const QByteArray& uri)
{
    constexpr char scheme[] = "file:";
    if (!uri.left(sizeof scheme - 1).toLower().startsWith(scheme)) return std::nullopt;
    QByteArray rest = uri.mid(sizeof scheme - 1);
    if (rest.startsWith("//")) {
        const qsizetype pathStart = rest.indexOf('/', 2);
        if (pathStart < 0) return std::nullopt;
        const QByteArray host = rest.mid(2, pathStart - 2).toLower();
        if (!host.isEmpty() && host != "localhost" && host != QSysInfo::machineHostName().toUtf8().toLower())
            return std::nullopt;
        rest = rest.mid(pathStart);
    }
    if (!rest.startsWith('/')) return std::nullopt;
    const QByteArray bytes = QByteArray::fromPercentEncoding(rest);
    if (bytes.contains('\0')) return std::nullopt;
    return bytes;
}

// UTF-8 where the bytes are UTF-8; else code page 932, as old Japanese
// archives leave their names.
QString ReadableName(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString name = utf8.decode(bytes);
    if (!utf8.hasError()) return name;
    QStringDecoder cp932("cp932");
    return cp932.isValid() ? QString(cp932.decode(bytes)) : QString::fromLocal8Bit(bytes);
}

}  // namespace

std::optional<DroppedFile> DroppedLocalFile(const QMimeData& data)
{
    // The raw list, not QMimeData::urls(): QUrl turns bytes that are not
    // UTF-8 into U+FFFD, and such a name could not be opened.
    const QByteArrayList uris = UriLines(data.data(QStringLiteral("text/uri-list")));
    if (uris.size() != 1) return std::nullopt;
    const std::optional<QByteArray> bytes = LocalPathBytes(uris.front());
    if (!bytes) return std::nullopt;
    DroppedFile file{std::filesystem::path(bytes->toStdString()), ReadableName(*bytes)};
    std::error_code error;
    if (std::filesystem::is_directory(file.path, error)) return std::nullopt;
    return file;
}
