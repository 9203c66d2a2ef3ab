#pragma once

#include <QLabel>

// A name shown on at most two lines: one that needs more at the width the
// label gets shows its first line and as much of the rest as fits, ended by
// an ellipsis, with the whole name as its tooltip. The label asks the layout
// for the room of the whole name, so a wider window shows all of it again.
class VeNameLabel : public QLabel
{
    Q_OBJECT
public:
    explicit VeNameLabel(QWidget *parent = nullptr);

    void setName(const QString &name);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    static constexpr int kLines = 2;

    // What the label shows of the name in `width` pixels of text.
    QString shownText(int width) const;
    int horizontalExtra() const;
    int verticalExtra() const;
    void showFitting();

    QString m_name;
};
