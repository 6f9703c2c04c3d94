#include "ToolkitSettings.h"

#include <QSettings>

void KeepNoToolkitSettings()
{
    // The file dialog saves its state whenever it is destroyed, and offers
    // no way to stop it. A path below a character device can be neither
    // created nor opened, not even by root, so the save fails quietly; and
    // reading from there finds nothing, so no earlier state is taken up.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
}
