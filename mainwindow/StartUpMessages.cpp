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

void PassOn(const HeldMessage& message)
{
    const QMessageLogContext context(message.file.constData(), message.line, message.function.constData(),
                                     message.category.constData());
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

// The one line for a start that the toolkit gave up. The first of its
// platform messages is the cause (a missing plugin, a display that refused
// the connection); the ones after it are the platforms it fell back to.
void ReportFailedStart()
{
    const HeldMessage* cause = nullptr;
    for (const HeldMessage& message : std::as_const(held))
        if (message.category.startsWith("qt.qpa")) {
            cause = &message;
            break;
        }
    const bool noDisplay =
        cause == nullptr
        || (cause->category == "qt.qpa.xcb" && cause->text.startsWith(QLatin1String("could not connect to display")));
    if (noDisplay)
        std::fprintf(stderr, "sonabel: no display could be opened (%s)\n", DisplaysGiven().constData());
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
