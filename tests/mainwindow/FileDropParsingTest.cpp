// Reading what a drag carries, without a window: the one local path a
// text/uri-list names, and a path's bytes made readable.
#include "FileDrop.h"

#include <QTest>

#include <optional>

// Feeds raw byte arrays to SingleLocalPath and ReadableName and compares the results with expected
// ones. QTest pairs each test slot with the slot of the same name ending in _data, runs that first
// to fill a table, then calls the test once per row. The rows are independent and share no state,
// so a new case needs only a new row under a name of its own.
class FileDropParsingTest : public QObject {
    Q_OBJECT

private slots:
    void aUriListNamesOneLocalPath_data()
    {
        QTest::addColumn<QByteArray>("list");
        // Bytes rather than text, since a path need not be valid UTF-8.
        QTest::addColumn<QByteArray>("path");  // empty: none
        const QByteArray none;
        QTest::newRow("plain") << QByteArray("file:///t/a.mp3\r\n") << QByteArray("/t/a.mp3");
        QTest::newRow("no line end") << QByteArray("file:///t/a.mp3") << QByteArray("/t/a.mp3");
        QTest::newRow("localhost") << QByteArray("file://localhost/t/a.mp3") << QByteArray("/t/a.mp3");
        QTest::newRow("one slash") << QByteArray("file:/t/a.mp3") << QByteArray("/t/a.mp3");
        QTest::newRow("upper-case scheme") << QByteArray("FILE:///t/a.mp3") << QByteArray("/t/a.mp3");
        QTest::newRow("comment lines") << QByteArray("# from a file manager\r\nfile:///t/a.mp3\r\n")
                                       << QByteArray("/t/a.mp3");
        QTest::newRow("percent-encoded") << QByteArray("file:///t/%E9%9F%B3%20a.mp3") << QByteArray("/t/音 a.mp3");
        // Escapes stand for bytes, not characters: %83%65 must come out as 0x83 0x65, with no
        // conversion to UTF-8.
        QTest::newRow("raw Shift-JIS") << QByteArray("file:///t/%83%65.mp3") << QByteArray("/t/\x83\x65.mp3");
        QTest::newRow("fragment") << QByteArray("file:///t/a.mp3#t=10") << QByteArray("/t/a.mp3");
        QTest::newRow("query") << QByteArray("file:///t/a.mp3?x=1") << QByteArray("/t/a.mp3");
        // The list has to be cut at a literal # or ? before escapes are decoded; the other way
        // round, this path would end at /t/a.
        QTest::newRow("escaped # and ?") << QByteArray("file:///t/a%23b%3F.mp3") << QByteArray("/t/a#b?.mp3");
        QTest::newRow("ended by a zero byte") << QByteArray("file:///t/a.mp3\r\n") + '\0' << QByteArray("/t/a.mp3");
        // Were the bytes behind the zero read too, this would be two files and so no path.
        QTest::newRow("a zero byte ends the list") << QByteArray("file:///t/a.mp3") + '\0' + "file:///t/b.mp3\r\n"
                                                   << QByteArray("/t/a.mp3");
        QTest::newRow("two files") << QByteArray("file:///t/a.mp3\r\nfile:///t/b.mp3\r\n") << none;
        QTest::newRow("nothing") << QByteArray("\r\n# only a comment\r\n") << none;
        QTest::newRow("web address") << QByteArray("https://example.org/a.mp3") << none;
        QTest::newRow("another host") << QByteArray("file://elsewhere.example/t/a.mp3") << none;
        QTest::newRow("host without path") << QByteArray("file://localhost") << none;
        QTest::newRow("relative") << QByteArray("file:a.mp3") << none;
        // Decoded once only: %25 gives %, and the "%.m" that results is not taken for another
        // escape.
        QTest::newRow("an escaped %") << QByteArray("file:///t/100%25.mp3") << QByteArray("/t/100%.mp3");
        QTest::newRow("a zero byte") << QByteArray("file:///t/a%00.mp3") << none;
        // Decoded, these would become separators, and /tmp/a/../../etc/passwd leads to
        // /etc/passwd, though the list shows a single name below /tmp.
        QTest::newRow("escaped slashes") << QByteArray("file:///tmp/a%2F..%2F..%2Fetc%2Fpasswd") << none;
        QTest::newRow("an escaped slash, lower case") << QByteArray("file:///t/a%2fb.mp3") << none;
        QTest::newRow("a malformed escape") << QByteArray("file:///t/a%zz.mp3") << none;
        QTest::newRow("half an escape") << QByteArray("file:///t/a%4g.mp3") << none;
        // Only one digit is left after the %, so a decoder must check the length before it reads
        // two.
        QTest::newRow("an escape cut off") << QByteArray("file:///t/a.mp3%4") << none;
        QTest::newRow("a lone %") << QByteArray("file:///t/a.mp3%") << none;
        QTest::newRow("longer than any path") << "file:///" + QByteArray(5000, 'a') << none;
        QTest::newRow("a 1 MB line") << "file:///" + QByteArray(1 << 20, 'a') << none;
    }

    void aUriListNamesOneLocalPath()
    {
        QFETCH(QByteArray, list);
        QFETCH(QByteArray, path);
        const std::optional<QByteArray> found = SingleLocalPath(list);
        // An absent result becomes an empty array, which is how the rows write "none".
        QCOMPARE(found.value_or(QByteArray()), path);
    }

    void aPathIsReadableNameByName_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("UTF-8") << QByteArray("/home/u/音楽/a.mp3") << QStringLiteral("/home/u/音楽/a.mp3");
        QTest::newRow("Shift-JIS") << QByteArray("/t/\x83\x65\x83\x58\x83\x67.mp3") << QStringLiteral("/t/テスト.mp3");
        // No single encoding fits the whole path: 0x83 cannot begin a UTF-8 character, while 音楽 is
        // stored as UTF-8.
        QTest::newRow("both, name by name")
            << QByteArray("/home/u/音楽/\x83\x65\x83\x58\x83\x67.mp3") << QStringLiteral("/home/u/音楽/テスト.mp3");
    }

    void aPathIsReadableNameByName()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QCOMPARE(ReadableName(bytes), shown);
    }
};

QTEST_MAIN(FileDropParsingTest)
#include "FileDropParsingTest.moc"
