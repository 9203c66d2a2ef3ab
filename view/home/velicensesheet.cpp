/*
 * Sets up a read-only text view once, in the constructor, as the sheet's centre; title and text
 * both go through tr(), so they follow the translation loaded then.
 */
#include "velicensesheet.h"

#include <QTextEdit>

VeLicenseSheet::VeLicenseSheet(QWidget *parent) : VeSheet(parent)
{
    setTitle(tr("license view"));
    m_view = new QTextEdit(this);
    m_view->setObjectName(QStringLiteral("licenseView"));
    m_view->setFocusPolicy(Qt::StrongFocus);
    m_view->setReadOnly(true);
    m_view->setText(tr("license text"));
    setCenterWidget(m_view);
    showBottomBar(false);
}

VeLicenseSheet::~VeLicenseSheet() = default;

void VeLicenseSheet::onOK()
{
    VeSheet::onOK();
}
