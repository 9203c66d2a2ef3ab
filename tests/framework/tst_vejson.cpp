/*
 * Feeds JSON text through VeJson::parse and compares the compact output of the resulting document,
 * byte for byte, with what should remain once repeated names are resolved. Further slots check
 * that text without repeats comes back as the same buffer, and that malformed text gives a null
 * document plus an error. The rows of each _data slot are run one by one through the slot that
 * shares its name.
 */
#include "vejson.h"

#include <QCoreApplication>
#include <QtTest>

namespace {

// JSON written with single quotes, for legibility.
QByteArray j(const char *text)
{
    // Every apostrophe becomes a double quote, so text that needs escaped quotes inside a string
    // has to be written out raw, as one row below does.
    return QByteArray(text).replace('\'', '"');
}

} // namespace

// Members that share a name: the document keeps the last of them, as Qt's
// parser does, and (under the sanitizers) the ones dropped leave nothing
// behind.
class TestVeJson : public QObject
{
    Q_OBJECT
private slots:
    void repeatedNames_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("no repeat") << j("{'a':{'b':[1]},'c':2}")
                                   << j("{'a':{'b':[1]},'c':2}");
        QTest::newRow("object then number") << j("{'a':{'b':1},'a':2}")
                                            << j("{'a':2}");
        QTest::newRow("number then object") << j("{'a':2,'a':{'b':1}}")
                                            << j("{'a':{'b':1}}");
        QTest::newRow("three times, others between")
            << j("{'a':[1],'b':0,'a':{'c':[2]},'a':3}") << j("{'a':3,'b':0}");
        QTest::newRow("objects in an array")
            << j("[{'k':1,'k':{'x':1}},{'k':{'y':[]},'k':2}]")
            << j("[{'k':{'x':1}},{'k':2}]");
        QTest::newRow("repeat inside a dropped member")
            << j("{'a':{'b':{},'b':1},'a':0}") << j("{'a':0}");
        QTest::newRow("repeat inside a kept member")
            << j("{'a':{'b':{},'b':1}}") << j("{'a':{'b':1}}");
        QTest::newRow("escaped name") << j("{'a':{'x':1},'\\u0061':2}")
                                      << j("{'a':2}");
        // The strings hold brackets, commas and something that looks like a member s. Only a scan
        // that skips whole strings, escaped quotes included, finds the three real members named s.
        QTest::newRow("brackets and quotes in strings")
            << QByteArray("{\"s\":\"{\\\"s\\\":1,\",\"s\":{\"t\":\"]\"},\"s\":\"x,\\\"s\\\":\"}")
            << QByteArray("{\"s\":\"x,\\\"s\\\":\"}");
        QTest::newRow("value that reads like a name")
            << j("{'a':'b','b':{},'b':1}") << j("{'a':'b','b':1}");
        QTest::newRow("white space") << QByteArray("{ \"a\" : [ 1 ] ,\n\t\"a\" : 2 }")
                                     << j("{'a':2}");
        // n7 occurs twice: as {"v":7} between its neighbours and as [] at the end. wideKept leaves
        // out the first one, so it holds no repeat.
        QByteArray wide = "{";
        QByteArray wideKept = "{";
        for (int i = 0; i < 40; ++i) {
            wide += "\"n" + QByteArray::number(i) + "\":{\"v\":" + QByteArray::number(i) + "},";
            if (i != 7)
                wideKept += "\"n" + QByteArray::number(i) + "\":{\"v\":" + QByteArray::number(i) + "},";
        }
        wide += "\"n7\":[]}";
        wideKept += "\"n7\":[]}";
        // Qt writes members sorted by name, n10 before n2, so the expected text takes a round trip
        // through Qt to get the same order.
        QTest::newRow("many members") << wide << QJsonDocument::fromJson(wideKept).toJson(QJsonDocument::Compact);
    }
    void repeatedNames()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, document);
        QJsonParseError error;
        const QJsonDocument doc = VeJson::parse(text, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(doc.toJson(QJsonDocument::Compact), document);
    }

    void textWithoutRepeatsIsLeftAlone()
    {
        // Here a is a name in two different objects and also a string value, none of which is a
        // repeat within one object.
        const QByteArray text = j("{'a':{'b':'a'},'c':['a','a']}");
        QVERIFY(VeJson::withoutRepeatedNames(text).isSharedWith(text));
    }

    void brokenTextIsRefused_data()
    {
        // Each row also repeats a name, so the handling of repeats meets the broken text too.
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("broken after a closed object") << j("[{'a':{},'a':1}, }");
        QTest::newRow("unclosed object") << j("{'a':{},'a':1");
        QTest::newRow("unclosed string") << j("{'a':{},'a':'1}");
        QTest::newRow("bad escape in a name") << j("{'\\u00zz':{},'\\u00zz':1}");
        QTest::newRow("wrong bracket") << j("{'a':[},'a':1}");
    }
    void brokenTextIsRefused()
    {
        QFETCH(QByteArray, text);
        QJsonParseError error;
        QVERIFY(VeJson::parse(text, &error).isNull());
        QVERIFY(error.error != QJsonParseError::NoError);
    }
};

QTEST_GUILESS_MAIN(TestVeJson)
#include "tst_vejson.moc"
