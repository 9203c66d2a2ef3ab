/*
 * Exercises UxSkin against small skin folders written to disk, from the folder search and header
 * parsing up to the style sheet set on the application. A typical test takes a new root with
 * freshRoot, writes css or picture files below it with write, builds a UxSkin from a folder path
 * with an optional query, runs init, loadCss or reload, and compares the outcome. The tests share
 * the preference object, the current root, the skin root set on UxSkin, the application's style
 * sheet and a growing trace file. Tests that style the application therefore clear it at the end,
 * and trace checks mostly compare counts taken before and after.
 */
#include "uxskin.h"
#include "veapplication.h"
#include "vepref.h"
#include "vetestmain.h"
#include "writelog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

// Fixture skins live below one root of the test world; each test builds the
// files it needs with VeTestWorld::writeFile.
class TestUxSkin : public QObject
{
    Q_OBJECT

private:
    // Created in initTestCase with the test object as its parent, so it needs no delete. The tests
    // use it to switch the css cache and to work out the temp, data and version values they
    // expect.
    VePref *m_pref = nullptr;
    // Set by freshRoot and prefixed to each path in write, so freshRoot has to run before the
    // first write of a test.
    QString m_root;

    // Takes a path relative to the current root and returns what writeFile returns; several tests
    // pass that straight to loadCss.
    QString write(const QString &relative, const QByteArray &content)
    {
        return VeTestWorld::instance()->writeFile(m_root + QLatin1Char('/') + relative, content);
    }
    // Changes two things that must agree: the folder write uses and the root UxSkin holds
    // statically. A skin such as "blue" finds its "default" sibling through that root, so this
    // comes before any UxSkin of the test is built.
    QString freshRoot(const QString &name)
    {
        m_root = VeTestWorld::instance()->newFolder(name);
        UxSkin::setSkinRootDir(m_root);
        return m_root;
    }
    // Counts occurrences of the text in the whole trace file, not distinct lines, and gives 0 if
    // the file can't be opened. Earlier tests and runs may have left matches, so an exact check
    // needs a count from before the call.
    static int traceLines(const QByteArray &needle)
    {
        QFile f(traceFilePath(QCoreApplication::applicationFilePath()));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        return f.readAll().count(needle);
    }

private slots:
    void initTestCase()
    {
        m_pref = new VePref(this);
        VeApplication::veInstance()->setPref(m_pref);
        // Only the cache tests read the cache; the others build from the files.
        m_pref->setValue(QStringLiteral("disable_css_cache"), true);
    }

    void folderListAndSearchOrder()
    {
        const QString r = freshRoot(QStringLiteral("order"));
        VeTestWorld::instance()->makeTree(r, {QStringLiteral("default/common"),
                                              QStringLiteral("default/images"),
                                              QStringLiteral("blue/common")});
        // The query part carries settings and must not leak into the folder paths, which the
        // comparison below confirms.
        UxSkin blue(r + QStringLiteral("/blue?font_size_level=2"));
        // The list runs from weakest to strongest folder, and priorPath searches it backwards:
        // blue, default, default/images, blue/common, default/common. There is no blue/images
        // entry because that folder was not created.
        QCOMPARE(blue.dirList(), QStringList({r + "/default/common", r + "/blue/common",
                                              r + "/default/images", r + "/default", r + "/blue"}));
        QCOMPARE(blue.dirName(), QStringLiteral("blue"));

        // One file per step of the search: each lies in the folder that should
        // win and in every folder searched after it.
        write("blue/a.png", "1");
        write("default/a.png", "1");
        write("default/b.png", "1");
        write("default/images/b.png", "1");
        write("default/images/c.png", "1");
        write("blue/common/c.png", "1");
        write("blue/common/d.png", "1");
        write("default/common/d.png", "1");
        write("default/common/e.png", "1");
        // The leading slash is optional: "b.png" is joined to the folder just as "/a.png" is.
        QCOMPARE(blue.priorPath("/a.png"), r + "/blue/a.png");
        QCOMPARE(blue.priorPath("b.png"), r + "/default/b.png");
        QCOMPARE(blue.priorPath("/c.png"), r + "/default/images/c.png");
        QCOMPARE(blue.priorPath("/d.png"), r + "/blue/common/d.png");
        QCOMPARE(blue.priorPath("/e.png"), r + "/default/common/e.png");
        // The two forms report a miss differently: the member gives an empty string, the static
        // one the word "none", which is also what $SKIN_DIR puts into a sheet.
        QCOMPARE(blue.priorPath("/f.png"), QString());
        QCOMPARE(UxSkin::priorPath("/f.png", blue.dirList()), QStringLiteral("none"));

        // The default skin searches itself only.
        UxSkin def(r + QStringLiteral("/default"));
        QCOMPARE(def.dirList(),
                 QStringList({r + "/default/common", r + "/default/images", r + "/default"}));
        QCOMPARE(def.priorPath("/a.png"), r + "/default/a.png");

        const QStringList files = blue.filePathList();
        // Five folders times five file names gives 25. None of these files has been written, so
        // the list holds candidates, not files found on disk.
        QCOMPARE(files.size(), 25);
        const QString ws = UxSkin::windowSystemString();
        const QString loc = localeString();
        QCOMPARE(
            files.mid(0, 5),
            QStringList({r + "/default/common/skin.css", r + "/default/common/skin_" + ws + ".css",
                         r + "/default/common/skin_" + ws + "_" + loc + ".css",
                         r + "/default/common/skin__unknown_version.css",
                         r + "/default/common/skin__unknown_version_" + loc + ".css"}));
        QVERIFY(UxSkin().filePathList().isEmpty());
    }

    void parseKeyValue_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "name=Blue" << true << "name"
                               << "Blue";
        QTest::newRow("blanks") << "  style =  fusion  " << true << "style"
                                << "fusion";
        QTest::newRow("quoted") << "name=\"Sky blue\"" << true << "name"
                                << "Sky blue";
        // A lone quote at the start is removed too; the quotes need not come in pairs.
        QTest::newRow("one quote") << "name=\"Sky" << true << "name"
                                   << "Sky";
        // The split is at the first equals sign, so a value may contain more of them.
        QTest::newRow("second equals") << "a=b=c" << true << "a"
                                       << "b=c";
        QTest::newRow("empty key") << " = value" << false << ""
                                   << "";
        QTest::newRow("no equals") << "just words" << false << ""
                                   << "";
        QTest::newRow("comment after value")
            << "COLOR_BG=#fff   /* page background */" << true << "COLOR_BG"
            << "#fff";
        QTest::newRow("comment in key") << "/* x */key=v" << true << "key"
                                        << "v";
        // Each comment ends at the nearest close mark. A match reaching to the last one would
        // swallow the v between them and leave an empty value.
        QTest::newRow("two comments shortest") << "k=/*a*/v/*b*/" << true << "k"
                                               << "v";
        // An empty value is accepted, unlike the empty key above.
        QTest::newRow("empty value") << "k=" << true << "k"
                                     << "";
    }
    void parseKeyValue()
    {
        QFETCH(QString, line);
        QFETCH(bool, accepted);
        // Both start with a marker text, so the check for a rejected line can tell a key left
        // alone from a key that was cleared.
        QString key = QStringLiteral("untouched"), value = QStringLiteral("untouched");
        QCOMPARE(UxSkin::parseKeyValue(line, key, value), accepted);
        if (accepted) {
            QTEST(key, "key");
            QTEST(value, "value");
        } else {
            QCOMPARE(key, QStringLiteral("untouched"));
        }
    }

    void loaderLineEnds()
    {
        const QString r = freshRoot(QStringLiteral("lines"));
        UxSkin skin(r + QStringLiteral("/default"));
        // Without a header the sheet is rebuilt line by line and each line ends in \r\n.
        const QString bare = write("default/bare.css", "a{}\nb{}\n");
        QCOMPARE(skin.loadCss(bare), QStringLiteral("a{}\r\nb{}\r\n"));

        // Text before the header gets \r\n, while text after it is passed through as it stands,
        // keeping \n and the missing final line end. Blanks around the opening mark are tolerated,
        // and a header line that is no key and value pair is skipped.
        const QString headed =
            write("default/headed.css", "before{}\n  /*<--  \nname=Headed\nnot a property\n"
                                        "-->*/\nafter{}\nlast{}");
        QCOMPARE(skin.loadCss(headed), QStringLiteral("before{}\r\nafter{}\nlast{}"));
        QCOMPARE(skin.property("name"), QStringLiteral("Headed"));

        // Only the first header is a header.
        const QString twice = write("default/twice.css", "/*<--\nk=1\n-->*/\n/*<--\nk=2\n-->*/\n");
        // The second block is ordinary sheet text by then, so it stays in the output and its k=2
        // does not replace the first value.
        QCOMPARE(skin.loadCss(twice), QStringLiteral("/*<--\nk=2\n-->*/\n"));
        QCOMPARE(skin.property("k"), QStringLiteral("1"));

        QCOMPARE(skin.loadCss(QString()), QString());
        QCOMPARE(skin.loadCss(r + "/default/missing.css"), QString());
    }

    void includes()
    {
        const QString r = freshRoot(QStringLiteral("includes"));
        UxSkin skin(r + QStringLiteral("/default"));
        write("default/sub/part.css", "/*<--\nshared=from include\nonly=inc\n-->*/\npart{}\n");
        // The include line stands below "shared", and the included value replaces the one set
        // above it. The included body still comes after the main body, although the include is
        // named in the header. The missing file adds nothing and does not stop the load, and two
        // blanks after #include are accepted.
        const QString main =
            write("default/main.css", "/*<--\nshared=from main\n#include \"sub/part.css\"\n"
                                      "#include  \"sub/missing.css\"\n-->*/\nmain{}\n");
        QCOMPARE(skin.loadCss(main), QStringLiteral("main{}\npart{}\n"));
        QCOMPARE(skin.property("shared"), QStringLiteral("from include"));
        QCOMPARE(skin.property("only"), QStringLiteral("inc"));

        // A cycle ends: each file is read once along the chain and the loop is traced.
        const int before = traceLines("skin include skipped");
        write("default/a.css", "/*<--\n#include \"b.css\"\n-->*/\na{}\n");
        // The way back is spelled "./a.css", so the loop can be noticed only if paths are compared
        // in a cleaned form and not as written.
        const QString b = write("default/b.css", "/*<--\n#include \"./a.css\"\n-->*/\nb{}\n");
        Q_UNUSED(b);
        QCOMPARE(skin.loadCss(r + "/default/a.css"), QStringLiteral("a{}\nb{}\n"));
        // The chain is a, b, then a again: just that third step is skipped, which adds one trace
        // entry.
        QCOMPARE(traceLines("skin include skipped"), before + 1);

        // A file including itself.
        write("default/self.css", "/*<--\n#include \"self.css\"\n-->*/\nself{}\n");
        QCOMPARE(skin.loadCss(r + "/default/self.css"), QStringLiteral("self{}\n"));
    }

    void includeFanOutIsBounded()
    {
        // Eight files, each including the next one ten times, would be read
        // ten million times: the sheet is built from a bounded number of files.
        const QString r = freshRoot(QStringLiteral("fanout"));
        UxSkin skin(r + QStringLiteral("/default"));
        // There is no cycle here, so the loop check can't help: f0 to f6 each name the next file
        // ten times, and f7 would be reached 10^7 times.
        for (int i = 0; i < 8; ++i) {
            QByteArray text = "/*<--\n";
            if (i < 7)
                text += QByteArray("#include \"f" + QByteArray::number(i + 1) + ".css\"\n")
                            .repeated(10);
            text += "-->*/\nx{}\n";
            write(QStringLiteral("default/f%1.css").arg(i), text);
        }
        const QString sheet = skin.loadCss(r + QStringLiteral("/default/f0.css"));
        // Every file read contributes one "x{}", so counting them counts the files and shows that
        // the limit is reached exactly, not passed.
        QCOMPARE(sheet.count(QStringLiteral("x{}")), UxSkin::maxIncludedFiles());
        QVERIFY(traceLines("too many files") > 0);
    }

    void skinDirMacro_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The data rows are built before the test body creates its root, so @D@ and @B@ stand for
        // the default and blue folders until skinDirMacro replaces them.
        const QString d = QStringLiteral("@D@");
        // The macro takes the name up to the closing bracket but leaves that bracket in the text,
        // where it closes the url( around it. So "url($SKIN_DIR(/bg.png)" has one closing bracket
        // and still comes out balanced.
        QTest::newRow("found in default") << "a{image:url($SKIN_DIR(/bg.png);}"
                                          << "a{image:url(" + d + "/bg.png);}";
        QTest::newRow("own folder first") << "url($SKIN_DIR(/both.png)"
                                          << "url(@B@/both.png)";
        QTest::newRow("none") << "url($SKIN_DIR(/nowhere.png)"
                              << "url(none)";
        // With no name there is nothing to look up: the macro vanishes without becoming "none",
        // and both closing brackets stay.
        QTest::newRow("empty") << "url($SKIN_DIR())"
                               << "url())";
        // A comma ends a name as well. Each entry is resolved on its own, and the blank after the
        // comma is dropped.
        QTest::newRow("list") << "x: \"$SKIN_DIR(/bg.png, $SKIN_DIR(/nowhere.png)\";"
                              << "x: \"" + d + "/bg.png,none)\";";
        // Without a closing bracket the text must come back unchanged, including what stands
        // before the macro.
        QTest::newRow("unclosed") << "a{} b{url($SKIN_DIR(/bg.png"
                                  << "a{} b{url($SKIN_DIR(/bg.png";
        QTest::newRow("two") << "$SKIN_DIR(/bg.png)$SKIN_DIR(/both.png)"
                             << d + "/bg.png)@B@/both.png)";
    }
    void skinDirMacro()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QString r = freshRoot(QStringLiteral("macro"));
        write("default/bg.png", "1");
        write("default/both.png", "1");
        write("blue/both.png", "1");
        UxSkin skin(r + QStringLiteral("/blue"));
        expected.replace(QStringLiteral("@D@"), r + "/default");
        expected.replace(QStringLiteral("@B@"), r + "/blue");
        QCOMPARE(skin.replaceSkinDir(text), expected);
    }

    void valueMacros()
    {
        const QString r = freshRoot(QStringLiteral("values"));
        // COLOR_B is the start of COLOR_BG, which is the start of COLOR_BG_DARK. Replacing a
        // shorter name first would turn $COLOR_BG_DARK into #111111_DARK, so the longer names have
        // to be matched first.
        write("default/skin.css",
              "/*<--\nCOLOR_BG=#111111\nCOLOR_BG_DARK=#000000\nCOLOR_B=#222222\n"
              "mainwindow_border_width=1,2,3,4\ndialog_border_width=5px,5px,5px,5px\n"
              "frame_radius_padding=1,2\nmainwindow_content_padding=pad.png\n-->*/\n"
              "a{color:$COLOR_BG_DARK;background:$COLOR_BG;border:$COLOR_B;}\n"
              "b{border-width:$MAINWINDOW_BORDER_WIDTH;x:$DIALOG_BORDER_WIDTH;"
              "y:$FRAME_RADIUS_PADDING;z:$MAINWINDOW_CONTENT_PADDING;w:$DIALOG_CONTENT_PADDING;}"
              "c{color:$COLOR_UNKNOWN;}");
        UxSkin skin(r + QStringLiteral("/default"));
        QVERIFY(skin.init());
        // Each macro shows a different rule: four plain numbers get px, values already in px pass
        // unchanged, two values where four are needed give nothing, and a picture name is wrapped
        // in url(). The absent dialog padding becomes an empty url(), while an unknown colour
        // keeps its macro text.
        QCOMPARE(skin.styleSheet(),
                 QStringLiteral("a{color:#000000;background:#111111;border:#222222;}\n"
                                "b{border-width:1px 2px 3px 4px;x:5px,5px,5px,5px;"
                                "y:;z:url(pad.png);w:url();}c{color:$COLOR_UNKNOWN;}"));
    }

    void pxRule_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("four numbers") << "4,4,4,4"
                                      << "4px 4px 4px 4px";
        QTest::newRow("already px") << "1px,2px,3px,4px"
                                    << "1px,2px,3px,4px";
        // The first piece alone decides whether units are added, so the bare 2, 3 and 4 remain
        // without px.
        QTest::newRow("first px only decides") << "1px,2,3,4"
                                               << "1px,2,3,4";
        // Pieces are not trimmed: the blank before 2 doubles the gap, and the one after 3 ends up
        // between the number and its px.
        QTest::newRow("not trimmed") << "1, 2,3 ,4"
                                     << "1px  2px 3 px 4px";
        QTest::newRow("empty pieces") << "1,,,4"
                                      << "1px px px 4px";
        // Anything but four pieces gives an empty result.
        QTest::newRow("three") << "1,2,3"
                               << "";
        QTest::newRow("five") << "1,2,3,4,5"
                              << "";
        // A null value makes pxRule leave the key out of the header altogether.
        QTest::newRow("missing") << QString() << "";
    }
    void pxRule()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        const QString r = freshRoot(QStringLiteral("px"));
        QByteArray header = "/*<--\n";
        if (!value.isNull())
            header += "mainwindow_border_width=" + value.toUtf8() + "\n";
        write("default/skin.css", header + "-->*/\n");
        UxSkin skin(r + QStringLiteral("/default"));
        skin.init();
        // Counted after init, so that only the call under test can add to it. An empty result must
        // leave one trace entry and a usable one none.
        const int before = traceLines("uxskin(1053)");
        QCOMPARE(skin.mainWindowBorderWidth(), expected);
        QCOMPARE(traceLines("uxskin(1053)"), before + (expected.isEmpty() ? 1 : 0));
    }

    void fontSizeLevel_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("own");
        QTest::addColumn<int>("expected");
        // An out of range level in the url gives way to the skin's own level; with no own level it
        // is clamped to 1 to 5, so 7 becomes 5 and 0 becomes 1. A url level within range wins over
        // the skin's own, as the row with 3 against 1 shows.
        QTest::newRow("url 7, own 2") << "?font_size_level=7"
                                      << "2" << 2;
        QTest::newRow("url 7, no own") << "?font_size_level=7"
                                       << "" << 5;
        QTest::newRow("url 0, no own") << "?font_size_level=0"
                                       << "" << 1;
        QTest::newRow("absent, own 4") << ""
                                       << "4" << 4;
        QTest::newRow("url 3 beats own") << "?font_size_level=3"
                                         << "1" << 3;
        QTest::newRow("not a number") << "?font_size_level=big"
                                      << "" << 1;
        // The skin's own level is clamped as well, here from 9 to 5.
        QTest::newRow("own out of range") << ""
                                          << "9" << 5;
        QTest::newRow("negative url") << "?font_size_level=-2"
                                      << "" << 1;
    }
    void fontSizeLevel()
    {
        QFETCH(QString, query);
        QFETCH(QString, own);
        const QString r = freshRoot(QStringLiteral("level"));
        // An empty "own" writes a sheet without a header, so the key is absent, not blank.
        write("default/skin.css",
              own.isEmpty() ? "x{}" : "/*<--\nfont_size_level=" + own.toUtf8() + "\n-->*/\n");
        UxSkin skin(r + QStringLiteral("/default") + query);
        skin.init();
        QTEST(skin.fontSizeLevel(), "expected");
    }

    void fontSizes_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("expected");
        // A short list is filled up to five entries by repeating the last one, so sub levels 3 to
        // 5 of "14px,12px" are all 12px.
        QTest::newRow("two") << "14px,12px" << QStringList{"14px", "12px", "12px", "12px", "12px"};
        QTest::newRow("five") << "15px,13px,12px,11px,10px"
                              << QStringList{"15px", "13px", "12px", "11px", "10px"};
        // An empty piece keeps its place, since dropping it would shift the later sizes to other
        // sub levels. Filling up then repeats 8px.
        QTest::newRow("empty pieces") << "9px,,8px" << QStringList{"9px", "", "8px", "8px", "8px"};
        QTest::newRow("six kept") << "1,2,3,4,5,6" << QStringList{"1", "2", "3", "4", "5", "6"};
        QTest::newRow("absent") << QString() << QStringList();
    }
    void fontSizes()
    {
        QFETCH(QString, value);
        const QString r = freshRoot(QStringLiteral("sizes"));
        write("default/skin.css", value.isNull()
                                      ? QByteArray("x{}")
                                      : "/*<--\nfont_size_level3=" + value.toUtf8() + "\n-->*/\n");
        UxSkin skin(r + QStringLiteral("/default"));
        skin.init();
        QTEST(skin.fontSizeSubLevel(3), "expected");
        // Levels outside 1 to 5 answer like the nearest end: 0 like 1 and 8 like 5.
        QCOMPARE(skin.fontSizeSubLevel(0), skin.fontSizeSubLevel(1));
        QCOMPARE(skin.fontSizeSubLevel(8), skin.fontSizeSubLevel(5));
    }

    void fontMacrosAtLoad()
    {
        const QString r = freshRoot(QStringLiteral("fonts"));
        write("default/skin.css",
              "/*<--\nfont_size_level2=20px,18px\nfont_size_level4=9px\n"
              "font_size_level=4\n-->*/\n"
              "QLabel{font-family:\"$FONT_FAMILY\";font-size:$FONT_SIZE_SUB_LEVEL1;}"
              "QPushButton{font-size:$FONT_SIZE_SUB_LEVEL5;}");
        UxSkin skin(r + QStringLiteral("/default?font_size_level=2&font_family=Serif"));
        // No init comes first: reload builds the sheet and sets it on the application in one call.
        QVERIFY(skin.reload());
        // The url asks for level 2, whose list is "20px,18px". Sub level 1 takes 20px, and sub
        // level 5 takes 18px from the repeated last entry.
        QCOMPARE(qApp->styleSheet(), QStringLiteral("QLabel{font-family:\"Serif\";font-size:20px;}"
                                                    "QPushButton{font-size:18px;}"));
        // The skin keeps its macros, so the next font change needs no rebuild.
        QVERIFY(skin.styleSheet().contains(QLatin1String("$FONT_SIZE_SUB_LEVEL1")));

        // No family anywhere leaves the macro; a level without sizes takes the
        // skin's own level.
        UxSkin plain(r + QStringLiteral("/default?font_size_level=3"));
        // Level 3 is valid but has no list, so the own level 4 supplies its single 9px for both
        // sub levels.
        QVERIFY(plain.reload());
        QCOMPARE(qApp->styleSheet(), QStringLiteral("QLabel{font-family:\"$FONT_FAMILY\";"
                                                    "font-size:9px;}QPushButton{font-size:9px;}"));
        // The style sheet belongs to the whole application and would otherwise carry over into
        // later tests.
        qApp->setStyleSheet(QString());
    }

    void urlItems()
    {
        QString url = QStringLiteral("/skins/blue");
        UxSkin::setFontSizeLevelToUrl(url, 3);
        // The family holds blanks and an "&". Unless it is encoded, the "&" would end the item and
        // the name would read back cut short.
        UxSkin::setFontFamilyToUrl(url, QStringLiteral("Noto Sans & Co"));
        UxSkin::setFontSizeLevelToUrl(url, 4);
        QCOMPARE(UxSkin::fontSizeLevelFromUrl(url), 4);
        QCOMPARE(UxSkin::fontFamilyFromUrl(url), QStringLiteral("Noto Sans & Co"));
        QCOMPARE(UxSkin::dirFromUrl(url), QStringLiteral("/skins/blue"));
        // Setting the level a second time replaces the item; a second copy would leave it open
        // which one counts.
        QCOMPARE(url.count(QStringLiteral("font_size_level")), 1);
        // 0 means the url names no level, which is distinct from the valid levels 1 to 5.
        QCOMPARE(UxSkin::fontSizeLevelFromUrl(QStringLiteral("/skins/blue")), 0);

        // A folder name that is not a clean URL path stays as it is.
        QString odd = QStringLiteral("/my skins #1 50%/blue");
        // Parsed as a plain URL, "#" would start a fragment and "%" an escape, so the folder part
        // has to be kept apart from the query handling.
        UxSkin::setFontSizeLevelToUrl(odd, 2);
        QCOMPARE(UxSkin::dirFromUrl(odd), QStringLiteral("/my skins #1 50%/blue"));
        QCOMPARE(UxSkin::fontSizeLevelFromUrl(odd), 2);
        QCOMPARE(UxSkin(odd).dirName(), QStringLiteral("blue"));
        QCOMPARE(UxSkin::dirFromUrl(QStringLiteral("/skins/blue/")), QStringLiteral("/skins/blue"));
    }

    void skinColor_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QColor>("expected");
        // The underscore stands in for "#", which has a meaning of its own in a url.
        QTest::newRow("underscore") << "?skin_color=_ff8800" << QColor(0xff, 0x88, 0x00);
        QTest::newRow("name") << "?skin_color=red" << QColor(Qt::red);
        // %23 decodes to a bare "#", which names no colour, so the result is an invalid QColor, as
        // it is for an absent item.
        QTest::newRow("hash alone") << "?skin_color=%23" << QColor();
        QTest::newRow("empty") << "?skin_color=" << QColor();
        QTest::newRow("absent") << "" << QColor();
        QTest::newRow("nonsense") << "?skin_color=_zz" << QColor();
    }
    void skinColor()
    {
        QFETCH(QString, query);
        QTEST(UxSkin::skinColorFromUrl(QStringLiteral("/s/blue") + query), "expected");
    }

    void colourisedPictures()
    {
        const QString r = freshRoot(QStringLiteral("colour"));
        // The value is in capitals on purpose: the flag must be recognised regardless of case.
        write("blue/common/skin.css", "/*<--\nsupport_colorize=TRUE\n-->*/\n");
        QImage source(2, 2, QImage::Format_ARGB32);
        source.setPixel(0, 0, qRgba(255, 0, 0, 255));
        source.setPixel(1, 0, qRgba(0, 255, 0, 255));
        source.setPixel(0, 1, qRgba(0, 0, 255, 255));
        // A fully transparent pixel, to show that colourising does not make it visible.
        source.setPixel(1, 1, qRgba(10, 20, 30, 0));
        QDir().mkpath(r + "/blue/common");
        QVERIFY(source.save(r + "/blue/common/tab_c.png"));
        // Both pictures hold the same pixels, but only tab_c.png is expected in the temp folder,
        // so the choice does not depend on their content.
        QVERIFY(source.save(r + "/blue/plain.png"));

        UxSkin skin(r + QStringLiteral("/blue?skin_color=_ff8800"));
        // The colour is joined to the skin folder's name, not to the end of the path: blue/common
        // becomes blue_ff8800/common. Each colour thus gets a tree of its own.
        QCOMPARE(skin.tempDir(r + "/blue/common"),
                 m_pref->skinTempDir() + QStringLiteral("/blue_ff8800/common"));
        QCOMPARE(skin.tempDir(r + "/default"),
                 m_pref->skinTempDir() + QStringLiteral("/default_ff8800"));
        // The colourised pictures are written to the temp folder as a side effect of init.
        skin.init();
        QVERIFY(skin.supportColorize());

        QImage out(m_pref->skinTempDir() + QStringLiteral("/blue_ff8800/common/tab_c.png"));
        QVERIFY(!out.isNull());
        QVERIFY(!QFileInfo::exists(m_pref->skinTempDir() + "/blue_ff8800/plain.png"));
        out = out.convertToFormat(QImage::Format_ARGB32);
        // Grey = (11 r + 16 g + 5 b) / 32, then screened with the colour:
        // c + g - c * g / 255; the alpha is the source's.
        auto expect = [](int c, int g) { return c + g - c * g / 255; };
        const int tint[3] = {0xff, 0x88, 0x00};
        const QRgb in[3] = {source.pixel(0, 0), source.pixel(1, 0), source.pixel(0, 1)};
        const QPoint at[3] = {{0, 0}, {1, 0}, {0, 1}};
        for (int i = 0; i < 3; ++i) {
            // For the red pixel the grey is 11 * 255 / 32 = 87. Screened with ff8800 this gives
            // red 255 + 87 - 87 = 255, green 136 + 87 - 46 = 177 and blue 87. The checks allow a
            // difference of 1 for rounding.
            const int g = (11 * qRed(in[i]) + 16 * qGreen(in[i]) + 5 * qBlue(in[i])) / 32;
            const QRgb got = out.pixel(at[i]);
            QVERIFY2(qAbs(qRed(got) - expect(tint[0], g)) <= 1, qPrintable(QString::number(i)));
            QVERIFY2(qAbs(qGreen(got) - expect(tint[1], g)) <= 1, qPrintable(QString::number(i)));
            QVERIFY2(qAbs(qBlue(got) - expect(tint[2], g)) <= 1, qPrintable(QString::number(i)));
            QCOMPARE(qAlpha(got), 255);
        }
        QCOMPARE(qAlpha(out.pixel(1, 1)), 0);

        // "#" alone turns colourising off: nothing is written.
        UxSkin off(r + QStringLiteral("/blue?skin_color=%23"));
        // With colourising off the source folder itself is returned.
        QCOMPARE(off.tempDir(r + "/blue"), r + "/blue");
    }

    void grayscaleRegion()
    {
        QImage src(3, 2, QImage::Format_RGB32);
        src.fill(qRgb(64, 128, 32));
        src.setPixel(2, 1, qRgb(255, 255, 255));
        QImage dst(2, 2, QImage::Format_RGB32);
        dst.fill(qRgb(1, 2, 3));
        // On the 3 by 2 source the rectangle shrinks to two columns and two rows from x = 1. The
        // result starts at the target's top left corner, so source (1,0) lands on (0,0) and (2,1)
        // on (1,1).
        UxSkin::grayscale(src, dst, QRect(1, 0, 5, 5)); // clipped to the source
        // This is 2912 / 32 = 91. The weights add up to 32, so white stays at exactly 255.
        const int g = (11 * 64 + 16 * 128 + 5 * 32) / 32;
        QCOMPARE(dst.pixel(0, 0), qRgb(g, g, g));
        QCOMPARE(dst.pixel(1, 1), qRgb(255, 255, 255));

        // One image: converted in place, the rest untouched.
        QImage same = src;
        // In place, the grey pixel stays at the rectangle's own position instead of moving to the
        // top left corner as with two images.
        UxSkin::grayscale(same, same, QRect(1, 0, 1, 1));
        QCOMPARE(same.pixel(1, 0), qRgb(g, g, g));
        QCOMPARE(same.pixel(0, 0), qRgb(64, 128, 32));
    }

    void cache()
    {
        const QString cacheDir = m_pref->appDataDir() + QStringLiteral("/cache");
        // Remembered so that the end of the test removes the folder only if this test created it.
        const bool madeCacheDir = !QFileInfo(cacheDir).isDir();
        QDir().mkpath(cacheDir);
        m_pref->setValue(QStringLiteral("disable_css_cache"), false);
        // The cache file is named after the skin folder and lies in the application's data folder,
        // outside the test root. The process id keeps runs at the same time from sharing one file.
        const QString name = QStringLiteral("cached%1").arg(QCoreApplication::applicationPid());
        const QString r = freshRoot(QStringLiteral("cache"));
        write(name + "/common/skin.css", "/*<--\nname=Cached\n-->*/\n");
        write(name + "/skin.css",
              "/*<--\nCOLOR_A=#123456\n__private=x\nfont_size_level1=30px\n"
              "-->*/\nQLabel{color:$COLOR_A;font-size:$FONT_SIZE_SUB_LEVEL1;}\n");
        const QString cacheFile = cacheDir + QLatin1Char('/') + name + QStringLiteral(".css");
        // A leftover file would let the first skin load from the cache and never build.
        QFile::remove(cacheFile);

        UxSkin first(r + QLatin1Char('/') + name + QStringLiteral("?font_size_level=1"));
        QCOMPARE(first.cacheFilename(), cacheFile);
        first.init();
        QVERIFY(!first.isFromCache());
        QFile f(cacheFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        f.close();
        // The version comes first, then the properties of both css files, without the one starting
        // with two underscores. The colour in the stored sheet is already resolved, but the font
        // macros are kept, so one cache file serves every font choice.
        QCOMPARE(written, "/*<--\n__css_version=" + m_pref->appVersion().toUtf8() +
                              "\nCOLOR_A=#123456\nfont_size_level1=30px\nname=Cached\n-->*/\n" +
                              first.styleSheet().toUtf8());
        QVERIFY(first.styleSheet().contains(QLatin1String("$FONT_SIZE_SUB_LEVEL1")));

        // The skin's files gone, a second url of the same folder still builds from the cache.
        QDir(r + QLatin1Char('/') + name).removeRecursively();
        // With its folder deleted, this skin can get its sheet and properties from nowhere but the
        // cache.
        UxSkin second(r + QLatin1Char('/') + name + QStringLiteral("?font_family=Serif"));
        second.init();
        QVERIFY(second.isFromCache());
        QVERIFY(second.isReady());
        QCOMPARE(second.styleSheet(), first.styleSheet());
        QCOMPARE(second.property("COLOR_A"), QStringLiteral("#123456"));
        QVERIFY(second.load());
        // The size macro in the cached sheet is filled in by load, using the level 1 list that the
        // cache header also holds.
        QCOMPARE(qApp->styleSheet(), QStringLiteral("QLabel{color:#123456;font-size:30px;}\n"));

        // A cache of another version is ignored and rewritten on the same init.
        write(name + "/common/skin.css", "/*<--\nname=Cached\n-->*/\n");
        write(name + "/skin.css", "/*<--\nCOLOR_A=#654321\n-->*/\nQLabel{color:$COLOR_A;}\n");
        // Only the version differs from a valid cache. The skin's colour has changed on disk, so
        // #654321 in the result proves a rebuild and #123456 would give away the stale file.
        QString stale = QString::fromUtf8(written);
        stale.replace(QStringLiteral("__css_version=") + m_pref->appVersion(),
                      QStringLiteral("__css_version=other-version"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(stale.toUtf8());
        f.close();
        UxSkin third(r + QLatin1Char('/') + name);
        third.init();
        QVERIFY(!third.isFromCache());
        QCOMPARE(third.styleSheet(), QStringLiteral("QLabel{color:#654321;}\n"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().startsWith("/*<--\n__css_version=" + m_pref->appVersion().toUtf8() +
                                       "\nCOLOR_A=#654321\n"));
        f.close();

        // The setting turns the cache off.
        m_pref->setValue(QStringLiteral("disable_css_cache"), true);
        write(name + "/skin.css", "QLabel{}\n");
        UxSkin fourth(r + QLatin1Char('/') + name);
        fourth.init();
        QVERIFY(!fourth.isFromCache());
        QCOMPARE(fourth.styleSheet(), QStringLiteral("QLabel{}\r\n"));

        qApp->setStyleSheet(QString());
        QFile::remove(cacheFile);
        // rmdir removes only an empty folder, so cache files of other skins would survive.
        if (madeCacheDir)
            QDir().rmdir(cacheDir);
    }

    void failedBuildKeepsLook()
    {
        const QString r = freshRoot(QStringLiteral("failed"));
        write("blue/skin.css", "QLabel{color:red;}");
        // The first candidate is the default skin's file, which is missing.
        UxSkin blue(r + QStringLiteral("/blue"));
        // A known style sheet is set first, so that any change made by a failing load or reload
        // would show.
        qApp->setStyleSheet(QStringLiteral("QWidget{}"));
        // init returns true even though no sheet was built; isReady is what tells the two cases
        // apart. load and reload must then refuse without touching the application.
        QVERIFY(blue.init());
        QVERIFY(!blue.isReady());
        QVERIFY(!blue.load());
        QVERIFY(!blue.reload());
        QCOMPARE(qApp->styleSheet(), QStringLiteral("QWidget{}"));

        UxSkin empty;
        QVERIFY(!empty.reload());
        qApp->setStyleSheet(QString());
    }

    void nativeAndFrame_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("systitlebar");
        QTest::addColumn<bool>("native");
        QTest::addColumn<bool>("framed");
        // A skinned frame needs the exact text "false": an absent key, "true" and "False" all
        // leave the frame to the system.
        QTest::newRow("framed") << "blue"
                                << "false" << false << true;
        QTest::newRow("system title") << "blue"
                                      << "true" << false << false;
        QTest::newRow("absent") << "blue"
                                << "" << false << false;
        QTest::newRow("case matters") << "blue"
                                      << "False" << false << false;
        // A folder called "native", or no folder at all, makes the skin native, and that outweighs
        // the systitlebar value.
        QTest::newRow("native folder") << "native"
                                       << "false" << true << false;
        QTest::newRow("empty url") << ""
                                   << "false" << true << false;
    }
    void nativeAndFrame()
    {
        QFETCH(QString, folder);
        QFETCH(QString, systitlebar);
        const QString r = freshRoot(QStringLiteral("native"));
        // The property is written to the default skin, although most rows open "blue", which has
        // no files here. It reaches that skin because the default files are read for it too.
        write("default/skin.css", systitlebar.isEmpty()
                                      ? "x{}"
                                      : "/*<--\nsystitlebar=" + systitlebar.toUtf8() + "\n-->*/\n");
        UxSkin skin(folder.isEmpty() ? QString() : r + QLatin1Char('/') + folder);
        skin.init();
        QTEST(skin.isNative(), "native");
        QTEST(skin.frameSkinned(), "framed");
        QTEST(UxSkin::frameSkinned(&skin), "framed");
        // The static form accepts a null skin and answers false, so callers need no check of their
        // own.
        QVERIFY(!UxSkin::frameSkinned(nullptr));
    }

    void displayName()
    {
        const QString r = freshRoot(QStringLiteral("names"));
        write("default/common/skin.css", "/*<--\nname=Base\nname_zh_CN=Base zh\n-->*/\n");
        write("blue/common/skin.css", "/*<--\nname=Blue\n-->*/\n");
        write("default/skin.css", "x{}");
        // Not loaded: the common folders' headers, the skin's own last.
        UxSkin blue(r + QStringLiteral("/blue"));
        // Both common headers set "name"; blue's is read after default's and so wins.
        QCOMPARE(blue.name(), QStringLiteral("Blue"));
        // Another key is sought on its own; only the shared base names it.
        UxSkin other(r + QStringLiteral("/blue"));
        // Blue has a plain name but no zh_CN one. The lookup goes on to the base's "Base zh" and
        // does not settle for "Blue".
        QCOMPARE(other.name(QStringLiteral("zh_CN")), QStringLiteral("Base zh"));
        // Loaded: the properties, with "name" standing in for a missing locale.
        UxSkin loaded(r + QStringLiteral("/blue"));
        loaded.init();
        QCOMPARE(loaded.name(QStringLiteral("fr")), QStringLiteral("Blue"));
        // With no folder there is no header to read, so a fixed text is returned.
        QCOMPARE(UxSkin().name(), QStringLiteral("Default Skin"));
    }
};

// The tests need a VeApplication rather than a plain application object, since initTestCase hands
// the preferences to VeApplication::veInstance().
VE_TEST_MAIN_APP(TestUxSkin, VeApplication)
#include "tst_uxskin.moc"
