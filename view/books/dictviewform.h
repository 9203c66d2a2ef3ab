/*
 * Builds a widget tree on a frame that the caller passes in, and keeps raw pointers to its parts.
 * The pointers are null until setupUi() has run, so that call must come before they are used. What
 * setupUi() creates hangs below the passed frame through Qt's parent links. The class therefore
 * owns nothing: its pointers must not be deleted, and they dangle once the frame is destroyed.
 */
#pragma once

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

// The dictionary view's form: the word field with its buttons above the
// result list and the record pane. The style sheets key on the object names.
class Ui_dictView
{
public:
    QVBoxLayout *verticalLayout = nullptr;
    QFrame *dictInputFrame = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QLineEdit *wordEdit = nullptr;
    QToolButton *hisRecToolButton = nullptr;
    QToolButton *clearButton = nullptr;
    QSplitter *splitter = nullptr;
    QListWidget *listWidget = nullptr;
    QFrame *desc = nullptr;

    // Needs a non-null frame that has no layout yet, because a QVBoxLayout is installed on it and
    // Qt does not replace a layout already set.
    void setupUi(QFrame *dictView)
    {
        // A name set beforehand is kept, so style rules written for it still match.
        if (dictView->objectName().isEmpty())
            dictView->setObjectName(QStringLiteral("dictView"));
        dictView->resize(554, 560);
        verticalLayout = new QVBoxLayout(dictView);
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(0, 0, 0, 1);
        dictInputFrame = new QFrame(dictView);
        dictInputFrame->setObjectName(QStringLiteral("dictInputFrame"));
        // The cap keeps the input row flat; height beyond it goes to the splitter.
        dictInputFrame->setMaximumHeight(40);
        dictInputFrame->setFrameShape(QFrame::NoFrame);
        dictInputFrame->setFrameShadow(QFrame::Plain);
        verticalLayout_2 = new QVBoxLayout(dictInputFrame);
        verticalLayout_2->setContentsMargins(0, 0, 0, 0);
        // Made without a parent; addLayout() below hands it to verticalLayout_2, which then owns
        // it.
        horizontalLayout = new QHBoxLayout;
        wordEdit = new QLineEdit(dictInputFrame);
        wordEdit->setObjectName(QStringLiteral("wordEdit"));
        wordEdit->setFocusPolicy(Qt::ClickFocus);
        wordEdit->setFrame(false);
        wordEdit->setCursorPosition(0);
        horizontalLayout->addWidget(wordEdit);
        hisRecToolButton = new QToolButton(dictInputFrame);
        hisRecToolButton->setObjectName(QStringLiteral("hisRecToolButton"));
        hisRecToolButton->setArrowType(Qt::NoArrow);
        horizontalLayout->addWidget(hisRecToolButton);
        clearButton = new QToolButton(dictInputFrame);
        clearButton->setObjectName(QStringLiteral("clearButton"));
        // Without a focus policy, a click on the button leaves the keyboard focus where it was,
        // for instance in wordEdit.
        clearButton->setFocusPolicy(Qt::NoFocus);
        horizontalLayout->addWidget(clearButton);
        verticalLayout_2->addLayout(horizontalLayout);
        verticalLayout->addWidget(dictInputFrame);
        splitter = new QSplitter(Qt::Horizontal, dictView);
        splitter->setObjectName(QStringLiteral("splitter"));
        listWidget = new QListWidget(splitter);
        listWidget->setObjectName(QStringLiteral("listWidget"));
        listWidget->setMinimumSize(160, 0);
        listWidget->setFocusPolicy(Qt::ClickFocus);
        listWidget->setFrameShape(QFrame::NoFrame);
        // The order of adding sets the sides: list on the left, pane on the right.
        splitter->addWidget(listWidget);
        desc = new QFrame(splitter);
        desc->setObjectName(QStringLiteral("desc"));
        desc->setFrameShape(QFrame::NoFrame);
        desc->setFrameShadow(QFrame::Plain);
        desc->setLineWidth(0);
        splitter->addWidget(desc);
        verticalLayout->addWidget(splitter);
        dictView->setWindowTitle(QCoreApplication::translate("dictView", "Form"));
    }
};
