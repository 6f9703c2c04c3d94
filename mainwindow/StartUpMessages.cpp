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

// What the program says when no display could be opened: which display it
// was given, if any.
void ReportNoDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray x11 = qgetenv("DISPLAY"), wayland = qgetenv("WAYLAND_DISPLAY");
    QByteArray tried;
    if (!platform.isEmpty()) tried = "QT_QPA_PLATFORM=" + platform + ", ";
    if (!x11.isEmpty()) tried += "DISPLAY=" + x11;
    if (!wayland.isEmpty()) tried += QByteArray(x11.isEmpty() ? "" : ", ") + "WAYLAND_DISPLAY=" + wayland;
    if (x11.isEmpty() && wayland.isEmpty()) tried += "neither DISPLAY nor WAYLAND_DISPLAY is set";
    std::fprintf(stderr, "sonabel: no display could be opened (%s)\n", tried.constData());
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // The toolkit gives up only when no display platform could start.
    if (type == QtFatalMsg) {
        ReportNoDisplay();
        std::_Exit(EXIT_FAILURE);
    }
    held.append({type, context.file, context.function, context.category, context.line, text});
}

}  // namespace

StartUpMessages::StartUpMessages()
{
    passOn = qInstallMessageHandler(Hold);
}

StartUpMessages::~StartUpMessages()
{
    qInstallMessageHandler(passOn);
    for (const HeldMessage& message : std::exchange(held, {})) {
        const QMessageLogContext context(message.file.constData(), message.line, message.function.constData(),
                                         message.category.constData());
        if (passOn != nullptr)
            passOn(message.type, context, message.text);
        else
            qt_message_output(message.type, context, message.text);
    }
}
