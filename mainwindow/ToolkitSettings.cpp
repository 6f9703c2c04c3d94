#include "ToolkitSettings.h"

#include <QCoreApplication>
#include <QSettings>
#include <QtGlobal>

void KeepTheDesktopFromRemembering()
{
    // The platform's dialog is made in QFileDialog's constructor, so asking
    // for the toolkit's own on a dialog is too late: it is asked for here,
    // before any theme or dialog exists.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // Only for this process, and only where the user has not said how Mesa
    // should cache (the older name of the switch included).
    for (const char* chosen : {"MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE", "MESA_SHADER_CACHE_DIR"})
        if (qEnvironmentVariableIsSet(chosen)) return;
    qputenv("MESA_SHADER_CACHE_DISABLE", "true");
}

void KeepNoToolkitSettings()
{
    // The file dialog saves its state whenever it is destroyed, and offers
    // no way to stop it. A path below a character device can be neither
    // created nor opened, not even by root, so the save fails quietly; and
    // reading from there finds nothing, so no earlier state is taken up.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
}
