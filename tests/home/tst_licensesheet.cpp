// The agreement sheet: the source text without a translation, the shipped
// English agreement with it, no bottom bar, and one sheet that keeps its
// place between openings.

#include "velicensesheet.h"
#include "vetestmain.h"

#include <QScrollBar>
#include <QTextEdit>
#include <QToolBar>
#include <QTranslator>

namespace {

// The shipped English translation, installed while it lives.
struct English
{
    English()
    {
        QVERIFY(translator.load(QStringLiteral("velmora_en"),
                                QStringLiteral(VELMORA_OUTPUT_DIR "/lang")));
        QCoreApplication::installTranslator(&translator);
    }
    ~English() { QCoreApplication::removeTranslator(&translator); }
    QTranslator translator;
};

} // namespace

class TestLicenseSheet : public QObject
{
    Q_OBJECT

private slots:
    void sourceTextWithoutTranslation();
    void translatedText();
    void secondOpening();
};

void TestLicenseSheet::sourceTextWithoutTranslation()
{
    VeLicenseSheet sheet;
    QCOMPARE(sheet.view()->toPlainText(), QStringLiteral("license text"));
    QCOMPARE(sheet.view()->objectName(), QStringLiteral("licenseView"));
    QVERIFY(sheet.view()->isReadOnly());
    QCOMPARE(sheet.title(), QStringLiteral("license view"));
    QVERIFY(sheet.bottomBar()->isHidden());
}

void TestLicenseSheet::translatedText()
{
    QString about;
    VeLicenseSheet *made = nullptr;
    {
        English english;
        made = new VeLicenseSheet;
        // The settings form's about line comes from the same files.
        about = QCoreApplication::translate("settingSheet", "label_8");
    }
    QScopedPointer<VeLicenseSheet> owner(made);
    VeLicenseSheet &sheet = *made;
    QVERIFY(about.contains(QStringLiteral("Velmora team")));
    const QString text = sheet.view()->toPlainText();
    QVERIFY2(text.startsWith(QStringLiteral("Velmora user agreement")), qPrintable(text));
    QVERIFY(!sheet.view()->toHtml().contains(QStringLiteral("&lt;"))); // rich text, not markup
}

void TestLicenseSheet::secondOpening()
{
    English english;
    VeLicenseSheet sheet;
    sheet.resize(300, 150); // shorter than the agreement
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QScrollBar *bar = sheet.view()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum() / 2);
    const int place = bar->value();
    sheet.onOK();
    QVERIFY(sheet.isHidden());
    sheet.show();
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), place);
    QCOMPARE(sheet.view()->verticalScrollBar(), bar);
}

VE_TEST_MAIN(TestLicenseSheet)
#include "tst_licensesheet.moc"
