/*
 * Checks what KeepTheDesktopFromRemembering leaves behind in two pieces of process-wide state, an
 * application attribute and Mesa's environment variables. Both outlive a test, so init() puts them
 * back before each test function and each data row. Neither needs an application object, which is
 * why the main function creates none.
 */
#include "ToolkitSettings.h"

#include <QCoreApplication>
#include <QTest>

#include <cstdlib>

namespace {

const char* const mesaSwitches[] = {"MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE", "MESA_SHADER_CACHE_DIR"};

}  // namespace

class ToolkitSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        for (const char* name : mesaSwitches) qunsetenv(name);
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false);
    }

    void theToolkitsOwnDialogIsAskedFor()
    {
        KeepTheDesktopFromRemembering();
        QVERIFY(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs));
    }

    // What the user set for Mesa's cache stays as set; only where nothing is
    // set is the cache turned off.
    void theShaderCacheIsOffUnlessTheUserSaidOtherwise_data()
    {
        QTest::addColumn<QByteArray>("userSet");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("disabled");
        // An empty `disabled` means that MESA_SHADER_CACHE_DISABLE must read as empty after the
        // call, which is also what qgetenv gives for a variable that is not set.
        QTest::newRow("nothing") << QByteArray() << QByteArray() << QByteArray("true");
        QTest::newRow("the cache on") << QByteArray("MESA_SHADER_CACHE_DISABLE") << QByteArray("false")
                                      << QByteArray("false");
        QTest::newRow("the cache on, by its older name")
            << QByteArray("MESA_GLSL_CACHE_DISABLE") << QByteArray("false") << QByteArray();
        QTest::newRow("a folder for the cache")
            << QByteArray("MESA_SHADER_CACHE_DIR") << QByteArray("/var/tmp/shaders") << QByteArray();
    }

    void theShaderCacheIsOffUnlessTheUserSaidOtherwise()
    {
        QFETCH(QByteArray, userSet);
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, disabled);
        // The user's setting has to be in place before the call, since the call decides by what it
        // finds in the environment.
        if (!userSet.isEmpty()) qputenv(userSet.constData(), value);
        KeepTheDesktopFromRemembering();
        QCOMPARE(qgetenv("MESA_SHADER_CACHE_DISABLE"), disabled);
        // The variable the user chose must come through with its value unchanged, whichever of the
        // three it is.
        if (!userSet.isEmpty()) QCOMPARE(qgetenv(userSet.constData()), value);
    }
};

QTEST_APPLESS_MAIN(ToolkitSettingsTest)
#include "ToolkitSettingsTest.moc"
