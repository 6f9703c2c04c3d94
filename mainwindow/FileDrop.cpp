#include "FileDrop.h"

#include <QByteArrayList>
#include <QMimeData>
#include <QStringDecoder>
#include <QSysInfo>

#include <cctype>
#include <climits>
#include <system_error>

namespace {

// The longest path Linux opens; a longer one names no file.
constexpr qsizetype longestPath = PATH_MAX - 1;
// A list naming one such path, each byte percent-encoded, with room for a
// host name and a comment line. Anything longer is refused unread.
constexpr qsizetype longestList = 4 * PATH_MAX;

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

// A URI's path, percent-decoded to raw bytes; nothing where it is not
// plainly one path, as GLib refuses it: a % not followed by two hex digits,
// or an escaped slash, which would make other names of the path than the
// ones written (a%2F..%2Fb is one name, not a walk up). A zero byte, escaped
// or not, is refused with the decoded path.
std::optional<QByteArray> DecodedPath(const QByteArray& escaped)
{
    const auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    for (qsizetype at = escaped.indexOf('%'); at >= 0; at = escaped.indexOf('%', at + 1)) {
        const QByteArray digits = escaped.mid(at + 1, 2);
        if (digits.size() < 2 || !isHex(digits[0]) || !isHex(digits[1])
            || digits.compare("2f", Qt::CaseInsensitive) == 0)
            return std::nullopt;
    }
    return QByteArray::fromPercentEncoding(escaped);
}

// The path of a file: URI on this machine, percent-decoded to raw bytes.
std::optional<QByteArray> LocalPathBytes(QByteArray uri)
{
    constexpr char scheme[] = "file:";
    if (!uri.left(sizeof scheme - 1).toLower().startsWith(scheme)) return std::nullopt;
    // An unescaped # or ? begins a fragment or a query, which name no file.
    if (const qsizetype end = uri.indexOf('#'); end >= 0) uri.truncate(end);
    if (const qsizetype end = uri.indexOf('?'); end >= 0) uri.truncate(end);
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
    const std::optional<QByteArray> bytes = DecodedPath(rest);
    if (!bytes || bytes->contains('\0') || bytes->size() > longestPath) return std::nullopt;
    return bytes;
}

}  // namespace

std::optional<QByteArray> SingleLocalPath(const QByteArray& uriList)
{
    if (uriList.size() > longestList) return std::nullopt;
    // GLib reads the list as a C string, and some sources end it with the
    // zero byte: the list ends there.
    const qsizetype zero = uriList.indexOf('\0');
    const QByteArrayList uris = UriLines(zero < 0 ? uriList : uriList.first(zero));
    if (uris.size() != 1) return std::nullopt;
    return LocalPathBytes(uris.front());
}

QString ReadableName(const QByteArray& pathBytes)
{
    QStringList names;
    for (const QByteArray& name : pathBytes.split('/')) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString asUtf8 = utf8.decode(name);
        if (!utf8.hasError()) {
            names << asUtf8;
            continue;
        }
        QStringDecoder cp932("cp932");
        names << (cp932.isValid() ? QString(cp932.decode(name)) : QString::fromLocal8Bit(name));
    }
    return names.join(u'/');
}

QString ReadableName(const std::filesystem::path& path)
{
    return ReadableName(QByteArray::fromStdString(path.native()));
}

std::optional<DroppedFile> DroppedLocalFile(const QMimeData& data)
{
    // The raw list, not QMimeData::urls(): QUrl turns bytes that are not
    // UTF-8 into U+FFFD, and such a name could not be opened.
    const std::optional<QByteArray> bytes = SingleLocalPath(data.data(QStringLiteral("text/uri-list")));
    if (!bytes) return std::nullopt;
    DroppedFile file{std::filesystem::path(bytes->toStdString()), ReadableName(*bytes)};
    // A folder, a device or a FIFO would only fail once dropped, or block.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file.path, error)) return std::nullopt;
    return file;
}
