#include "CommandLine.h"

#include <QByteArray>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <system_error>

namespace {

constexpr int usageMistake = 2;

void Print(std::FILE* stream, const QByteArray& text)
{
    std::fwrite(text.constData(), 1, text.size(), stream);
}

// One line on stderr: the mistake, and where to look.
CommandLine Refuse(QString problem)
{
    if (problem.endsWith(u'.')) problem.chop(1);
    if (!problem.isEmpty()) problem[0] = problem[0].toLower();
    // The arguments went in as Latin-1, so the user's own bytes come back out.
    Print(stderr, "sonabel: " + problem.toLatin1() + "; see sonabel --help\n");
    return {usageMistake, std::nullopt};
}

// From the working folder; a "." in the path goes, a ".." stays, since a
// symbolic link in front of it decides where it leads.
std::filesystem::path FromWorkingFolder(const std::filesystem::path& given)
{
    std::error_code error;
    const std::filesystem::path full = given.empty() ? given : std::filesystem::absolute(given, error);
    if (error) return given;
    std::filesystem::path kept;
    for (const std::filesystem::path& part : full)
        if (part != "." && !part.empty()) kept /= part;
    return kept;
}

}  // namespace

CommandLine ReadCommandLine(int argc, const char* const* argv)
{
    // Latin-1 makes each byte one character and back again, so that a file
    // name in any encoding, Shift-JIS among them, keeps its bytes; the
    // options are ASCII, which reads the same either way.
    QStringList arguments;
    for (int at = 0; at < argc; ++at) arguments << QString::fromLatin1(argv[at]);

    QCommandLineParser parser;
    // -help as --help, and an unknown -name named whole, not letter by letter.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Shows the ID3 tag of an MP3 file in a window with a Japanese interface."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Print this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Print the version and exit."));
    // A session manager restarting the program names its session; Sonabel
    // keeps nothing to restore from it.
    QCommandLineOption session(QStringLiteral("session"), QString(), QStringLiteral("id"));
    session.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({help, version, session});
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("The MP3 file to open, as File > Open opens it."),
                                 QStringLiteral("[FILE]"));

    if (!parser.parse(arguments)) return Refuse(parser.errorText());
    if (parser.isSet(help)) {
        // The toolkit's usage line names the program by a placeholder while
        // no application object exists.
        const QString options = parser.helpText().section(u'\n', 1);
        Print(stdout, "Usage: sonabel [options] [FILE]\n" + options.toUtf8());
        return {0, std::nullopt};
    }
    if (parser.isSet(version)) {
        Print(stdout, "sonabel " SONABEL_VERSION "\n");
        return {0, std::nullopt};
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return Refuse(QStringLiteral("%1 files were given, and it opens one at a time").arg(files.size()));
    if (files.isEmpty()) return {};
    return {std::nullopt, FromWorkingFolder(files.front().toLatin1().toStdString())};
}
