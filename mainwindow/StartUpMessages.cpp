#include "StartUpMessages.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString text;
};

QtMessageHandler passOn = nullptr;
QList<HeldMessage> held;

// A held text as the context had it: a null one stays null, which the
// toolkit's format tells from an empty one (an empty category would print
// as ": " in front of the message).
const char* AsGiven(const QByteArray& text)
{
    return text.isNull() ? nullptr : text.constData();
}

void PassOn(const HeldMessage& message)
{
    const QMessageLogContext context(AsGiven(message.file), message.line, AsGiven(message.function),
                                     AsGiven(message.category));
    // Straight to the handler: going through the toolkit's logging again
    // would count the message again towards a fatal one.
    if (passOn != nullptr)
        passOn(message.type, context, message.text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(message.type, context, message.text)));
}

void PassOnHeld()
{
    for (const HeldMessage& message : std::exchange(held, {})) PassOn(message);
}

// Which platform and displays the program was given.
QByteArray DisplaysGiven()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray x11 = qgetenv("DISPLAY"), wayland = qgetenv("WAYLAND_DISPLAY");
    QByteArray given;
    if (!platform.isEmpty()) given = "QT_QPA_PLATFORM=" + platform + ", ";
    if (!x11.isEmpty()) given += "DISPLAY=" + x11;
    if (!wayland.isEmpty()) given += QByteArray(x11.isEmpty() ? "" : ", ") + "WAYLAND_DISPLAY=" + wayland;
    if (x11.isEmpty() && wayland.isEmpty()) given += "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return given;
}

// The toolkit's reason for giving up: the first of its platform messages
// (a missing plugin, a display that refused the connection), the ones
// after it being the platforms it fell back to. Where that message only
// says that a plugin was found but could not be loaded, the plugin's own
// reason came just before it, without a category from the Wayland plugin.
const HeldMessage* FailedStartCause()
{
    for (qsizetype at = 0; at < held.size(); ++at) {
        const HeldMessage& message = held[at];
        if (!message.category.startsWith("qt.qpa")) continue;
        const bool foundButNotLoaded =
            message.category == "qt.qpa.plugin" && message.text.contains(QLatin1String("even though it was found"));
        if (foundButNotLoaded && at > 0 && held[at - 1].category != "qt.qpa.plugin") return &held[at - 1];
        return &message;
    }
    return nullptr;
}

// The one line for a start that the toolkit gave up.
void ReportFailedStart()
{
    const HeldMessage* cause = FailedStartCause();
    // Unless a platform was asked for by name, a start without either
    // display variable found no display, whatever the platforms tried said.
    const bool noDisplayGiven = qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                                && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    const bool noDisplay =
        cause == nullptr || noDisplayGiven
        || (cause->category == "qt.qpa.xcb" && cause->text.startsWith(QLatin1String("could not connect to display")));
    const bool waylandPluginMissing =
        cause != nullptr && cause->category == "qt.qpa.plugin"
        && cause->text.startsWith(QLatin1String("Could not find the Qt platform plugin \"wayland"));
    if (noDisplay)
        std::fprintf(stderr, "sonabel: no display could be opened (%s)\n", DisplaysGiven().constData());
    else if (waylandPluginMissing)
        std::fprintf(stderr,
                     "sonabel: the window system could not be used (%s): the Wayland platform plugin is missing; "
                     "the package qt6-wayland brings it\n",
                     DisplaysGiven().constData());
    else
        std::fprintf(stderr, "sonabel: the window system could not be used (%s): %s\n", DisplaysGiven().constData(),
                     qPrintable(cause->text.simplified()));
}

// Whether the toolkit ends the program once this message is handled, as it
// may when asked to by QT_FATAL_WARNINGS or QT_FATAL_CRITICALS (at the
// message they count to; a message too early goes out early).
bool MayEndTheProgram(QtMsgType type)
{
    if (type == QtCriticalMsg && !qEnvironmentVariableIsEmpty("QT_FATAL_CRITICALS")) return true;
    return (type == QtWarningMsg || type == QtCriticalMsg) && !qEnvironmentVariableIsEmpty("QT_FATAL_WARNINGS");
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // The toolkit gives up only when no display platform could start.
    if (type == QtFatalMsg) {
        ReportFailedStart();
        std::_Exit(EXIT_FAILURE);
    }
    held.append({type, context.file, context.function, context.category, context.line, text});
    if (MayEndTheProgram(type)) PassOnHeld();
}

}  // namespace

StartUpMessages::StartUpMessages()
{
    passOn = qInstallMessageHandler(Hold);
}

StartUpMessages::~StartUpMessages()
{
    qInstallMessageHandler(passOn);
    PassOnHeld();
}
