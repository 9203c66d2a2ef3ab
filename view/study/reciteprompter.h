#pragma once

#include <QLabel>
#include <QRect>
#include <QVector>

// One shown character of a recitation prompt.
struct PrompterCell
{
    QChar character;
    bool shown = false;
    // Punctuation, symbols and Latin-1 characters are never hidden.
    bool alwaysShown = false;
    // Made from a line feed; never drawn.
    bool lineBreak = false;
    // The hit area as last painted; null until the cell is painted.
    QRect rect;

    bool hideable() const { return !alwaysShown && !lineBreak; }
};

// The text to recite as a grid of equal cells, one per character, each
// hidden behind an empty box until it is revealed: the first prompt shows the
// first and the last hidden character, each further prompt the next one from
// the start, a click on a box every hidden character up to it. The cells flow
// like text and wrap at the widget's width.
class RecitePrompter : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(int topMargin READ topMargin WRITE setTopMargin)
public:
    explicit RecitePrompter(QWidget *parent = nullptr);
    ~RecitePrompter() override;

    QSize sizeHint() const override;
    int heightForWidth(int width) const override;

    void setPrompt(const QString &prompt);
    QString promptText() const { return m_prompt; }
    void showSomePrompt();
    void showAllPrompt(bool show);
    void firstShowPrompt();
    void showCell(int first, int last);

    int topMargin() const { return m_topMargin; }
    void setTopMargin(int margin);

    const QVector<PrompterCell> &cells() const { return m_cells; }
    QSize cellSize() const { return QSize(m_cellWidth, m_cellHeight); }
    bool firstPromptPending() const { return m_firstPending; }

    // While false the mouse reveals nothing.
    bool cellHitsEnabled = true;

    static bool isAlwaysShown(QChar c);

signals:
    void cellHitted(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void onCellClicked(int index);
    void onFontSizeChanged();

private:
    void rebuildCells();
    int lineCount(int width) const;
    void hitTest(const QPoint &pos);

    QVector<PrompterCell> m_cells;
    int m_cellWidth = -1;
    int m_cellHeight = -1;
    bool m_firstPending = true;
    QString m_prompt;
    int m_topMargin = 10;
};
