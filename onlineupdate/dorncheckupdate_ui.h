/*
 * Builds the form of the check dialog in code: a centred label, a progress bar and a close button
 * in nested layouts. setupUi() creates the widgets and ends with their texts, which
 * retranslateUi() can set again after a language change.
 */
#pragma once

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

// The form of the check dialog.
class Ui_dorncheckupdateClass
{
public:
    QVBoxLayout *verticalLayout = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QLabel *label = nullptr;
    QProgressBar *progressBar = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QSpacerItem *horizontalSpacer = nullptr;
    QPushButton *pushButton_close = nullptr;

    // Call it once, before anything uses the pointers, which are null until then. The dialog owns
    // the widgets as their parent and deletes them.
    void setupUi(QWidget *dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("dorncheckupdateClass"));
        dialog->resize(403, 138);
        dialog->setMinimumWidth(400);
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setSpacing(6);
        verticalLayout->setContentsMargins(11, 11, 11, 11);
        verticalLayout_2 = new QVBoxLayout();
        verticalLayout_2->setSpacing(6);
        // These margins add to the outer ones: 11 + 6 = 17 pixels at the left, top and right, 11 +
        // 12 = 23 at the bottom.
        verticalLayout_2->setContentsMargins(6, 6, 6, 12);
        label = new QLabel(dialog);
        label->setObjectName(QStringLiteral("label"));
        label->setTextFormat(Qt::RichText);
        label->setAlignment(Qt::AlignCenter);
        verticalLayout_2->addWidget(label);
        progressBar = new QProgressBar(dialog);
        progressBar->setObjectName(QStringLiteral("progressBar"));
        progressBar->setMaximumHeight(20);
        progressBar->setTextVisible(false);
        verticalLayout_2->addWidget(progressBar);
        horizontalLayout = new QHBoxLayout();
        // The expanding spacer takes the free width and pushes the button to the far end of the
        // row.
        horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout->addItem(horizontalSpacer);
        pushButton_close = new QPushButton(dialog);
        pushButton_close->setObjectName(QStringLiteral("pushButton_close"));
        horizontalLayout->addWidget(pushButton_close);
        verticalLayout_2->addLayout(horizontalLayout);
        verticalLayout->addLayout(verticalLayout_2);
        retranslateUi(dialog);
    }

    // Needs the label and the button to exist, which is why setupUi() calls it last.
    void retranslateUi(QWidget *)
    {
        label->setText(
            QCoreApplication::translate("dorncheckupdateClass", "Check for Updates..."));
        pushButton_close->setText(QCoreApplication::translate("dorncheckupdateClass", "Close"));
    }
};
