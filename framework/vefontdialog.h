#pragma once

#include "uxdialog.h"

class QFontComboBox;

// The skinned font-family chooser of the Font menu.
class VeFontDialog : public UxDialog
{
    Q_OBJECT
public:
    explicit VeFontDialog(Qt::WindowFlags flags = Qt::WindowFlags());
    ~VeFontDialog() override;

    void setFontFamily(const QString &family);
    QString chosenFamily() const { return m_family; }
    QFontComboBox *fontComboBox() const { return m_fontBox; }

    // Runs a chooser showing the family; returns the chosen family, empty when
    // cancelled. ok, when given, tells whether a family was chosen.
    static QString getFont(bool *ok, const QString &family);

signals:
    void fontChanged(const QString &family);

protected slots:
    void onAccepted();
    void onRejected();

private:
    QFontComboBox *m_fontBox = nullptr;
    QString m_family;
};
