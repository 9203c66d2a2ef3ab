/*
 * Checks that a VeComboBox opens a list without a frame and that its delegate paints a focused
 * item just like any other. The first is read from the widgets' frame styles, the second by
 * painting to images and comparing pixels.
 */
#include "vecombobox.h"
#include "vetestmain.h"

#include <QFrame>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>

class TestVeComboBox : public QObject
{
    Q_OBJECT
private slots:
    void popupHasNoFrame();
    void focusedItemPaintsLikeOthers();
};

void TestVeComboBox::popupHasNoFrame()
{
    VeComboBox box;
    box.addItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    auto *list = qobject_cast<QListView *>(box.view());
    QVERIFY(list);
    QCOMPARE(list->frameStyle(), 0);
    QVERIFY(qobject_cast<NoFocusDelegate *>(list->itemDelegate()));
    // The list sits inside a container of its own, which is a QFrame too, so both need a frame
    // style of 0 for no border to show.
    auto *container = qobject_cast<QFrame *>(list->parentWidget());
    QVERIFY(container);
    QCOMPARE(container->frameStyle(), 0);

    box.show();
    box.showPopup();
    QTRY_VERIFY(list->isVisible());
    // Asked again after opening, because showing the popup could bring a frame back.
    QCOMPARE(list->frameStyle(), 0);
    QCOMPARE(container->frameStyle(), 0);
    box.hidePopup();
}

// Paints one item off screen. Everything but the focus bit is the same on each call, so a
// difference between two images comes from focus alone.
static QImage paintItem(QStyledItemDelegate &delegate, const QModelIndex &index, bool focus)
{
    QListView view;
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.rect = QRect(0, 0, 120, 24);
    option.state = QStyle::State_Enabled | QStyle::State_Active;
    if (focus)
        option.state |= QStyle::State_HasFocus;
    option.widget = &view;
    QImage image(120, 24, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; without the fill, two equal paintings could compare as
    // different.
    image.fill(Qt::white);
    QPainter painter(&image);
    delegate.paint(&painter, option, index);
    return image;
}

void TestVeComboBox::focusedItemPaintsLikeOthers()
{
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("item")));
    const QModelIndex index = model.index(0, 0);

    NoFocusDelegate noFocus;
    QCOMPARE(paintItem(noFocus, index, true), paintItem(noFocus, index, false));

    // The plain delegate draws a focus rectangle, which is what the check above
    // is guarding against.
    QStyledItemDelegate plain;
    QVERIFY(paintItem(plain, index, true) != paintItem(plain, index, false));
}

VE_TEST_MAIN(TestVeComboBox)
#include "tst_vecombobox.moc"
