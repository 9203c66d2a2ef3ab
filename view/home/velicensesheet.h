#pragma once

#include "vesheet.h"

class QTextEdit;

// The user agreement, read-only, with a back button and no bottom bar. The
// text comes from the translation files.
class VeLicenseSheet : public VeSheet
{
    Q_OBJECT
public:
    explicit VeLicenseSheet(QWidget *parent = nullptr);
    ~VeLicenseSheet() override;

    void onOK() override;

    QTextEdit *view() const { return m_view; }

private:
    QTextEdit *m_view;
};
