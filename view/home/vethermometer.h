#pragma once

#include <QProgressBar>

#include <memory>

class QCommonStyle;
class QLabel;

// The study temperature of the user banner: a bar from 30.0 to 50.0 degrees
// (values 300 to 500) with a value label that moves along it.
class VeThermometer : public QProgressBar
{
    Q_OBJECT
    Q_PROPERTY(QString chunkMargin READ chunkMargin WRITE setChunkMargin)
public:
    explicit VeThermometer(QWidget *parent = nullptr);
    ~VeThermometer() override;

    void setValue(double degrees);
    QString chunkMargin() const;
    void setChunkMargin(const QString &text);
    QLabel *valueLabel() const { return m_label; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_label = nullptr;
    std::unique_ptr<QCommonStyle> m_style;
    int m_top = 0;
    int m_right = 0;
    int m_bottom = 0;
    int m_left = 0;
};
