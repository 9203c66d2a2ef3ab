/*
 * Lets the user pick a font family in a dialog. getFont() preselects a family, blocks in exec()
 * and then reads m_family, which the OK slot fills and the Cancel slot clears. An empty family
 * therefore stands for no choice.
 */
#include "vefontdialog.h"

#include "uxwidgethelper.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QPushButton>
#include <QVBoxLayout>

VeFontDialog::VeFontDialog(Qt::WindowFlags flags) : UxDialog(flags)
{
    setObjectName(QStringLiteral("fontDialog"));
    widgetHelper()->setAllWindowTitle(tr("Choose Font"));
    auto *layout = new QVBoxLayout(this);
    m_fontBox = new QFontComboBox(this);
    m_fontBox->setObjectName(QStringLiteral("fontComboBox"));
    layout->addWidget(m_fontBox);
    auto *buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    // The buttons take no focus by Tab or click, so it is not drawn away from the font box.
    for (QAbstractButton *button : buttons->buttons())
        button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &VeFontDialog::onAccepted);
    connect(buttons, &QDialogButtonBox::rejected, this, &VeFontDialog::onRejected);
    adjustSizeV2();
}

VeFontDialog::~VeFontDialog() = default;

void VeFontDialog::setFontFamily(const QString &family)
{
    // Without a chosen family the chooser starts from the font in use.
    m_fontBox->setCurrentFont(family.isEmpty() ? QApplication::font() : QFont(family));
}

void VeFontDialog::onAccepted()
{
    accept();
    m_family = m_fontBox->currentFont().family();
    emit fontChanged(m_family);
}

void VeFontDialog::onRejected()
{
    reject();
    m_family.clear();
}

QString VeFontDialog::getFont(bool *ok, const QString &family)
{
    // On the stack the dialog outlasts exec(), so the family can still be read once it has closed.
    VeFontDialog dialog;
    dialog.setFontFamily(family);
    dialog.exec();
    // The result of exec() is not used: a stored "Arial" gives true, an empty family false.
    if (ok)
        *ok = !dialog.chosenFamily().isEmpty();
    return dialog.chosenFamily();
}
