/*
 * Shows a book's name, author and text in a scrolling sheet. enter() builds the widgets on its
 * first call, reuses them later and fills them from the book's record. The text is the stored one
 * or, for one kbase type, the answers of the book's cards joined together. A text that needs no
 * wrapping is centred as a block through the label's indent, which is worked out again for each
 * new text and each resize of the content frame.
 */
#include "booktextsheet.h"

#include "vebooks.h"
#include "vekrecords.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <vector>

namespace {

// The book's texts come from the server: shown as characters, never as
// markup that could load pictures or open links.
QLabel *plainLabel(const char *objectName, Qt::Alignment alignment, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(objectName));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

BookTextSheet::BookTextSheet(QWidget *parent) : VeSheet(parent) {}

void BookTextSheet::enter(const QString &bookId)
{
    InitUI();
    setContentFromBook(bookId);
}

void BookTextSheet::InitUI()
{
    // The name label doubles as the mark that the widgets exist, so a second visit does not build
    // them twice.
    if (m_name)
        return;
    m_content = new QFrame;
    m_name = plainLabel("bookName", Qt::AlignCenter, m_content);
    m_author = plainLabel("authorName", Qt::AlignCenter, m_content);
    m_text = plainLabel("bookText", Qt::AlignLeft, m_content);

    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(4, 0, 4, 0);
    layout->addSpacing(10);
    layout->addWidget(m_name);
    layout->addWidget(m_author);
    layout->addSpacing(16);
    layout->addWidget(m_text, 1);
    layout->addSpacing(20);
    m_content->setLayout(layout);
    // The scroll area resizes this frame, so the width available to the text is known from the
    // frame's own resize events.
    m_content->installEventFilter(this);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("bookListFrame"));
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setStyleSheet(QStringLiteral("background-color: rgba(255, 255, 255, 0)"));
    m_scroll->setWidget(m_content);
    setCenterWidget(m_scroll);
}

QString BookTextSheet::bookText(const QString &bookId, int kbaseType)
{
    QString text = VeBooks::instance()->textByBookId(bookId);
    if (!text.isEmpty()) {
        // Matches the bare tags in either case, such as "<PRE>"; a tag with attributes stays
        // visible as text.
        static const QRegularExpression pre(QStringLiteral("</?pre>"),
                                            QRegularExpression::CaseInsensitiveOption);
        text.remove(pre);
    } else if (kbaseType == 14) {
        std::vector<VeKrecord> krecords;
        VeKrecords::instance()->getKrecords(bookId, krecords, 0, 0, false, true);
        for (const VeKrecord &k : krecords) {
            // The line break depends on the text so far, not on the position: "a" and "b" give two
            // lines, but an empty first answer leaves no blank line on top.
            if (!text.isEmpty())
                text += QLatin1Char('\n');
            text += k.answer;
        }
    }
    return text;
}

void BookTextSheet::setContentFromBook(const QString &bookId)
{
    // Back to the top, or a new book would open at the scroll position of the former one. Needs
    // InitUI() to have run.
    m_scroll->ensureVisible(0, 0, 50, 50);
    setTitle(tr("text"));
    const VeBook book = VeBooks::instance()->bookById(bookId);
    m_name->setText(book.full_name.isEmpty() ? book.name : book.full_name);
    m_author->setText(tr("Author") + QStringLiteral(": ") + book.nick);
    m_text->setText(bookText(bookId, book.kbaseType()));
    // Called directly because a new text in a frame of unchanged width brings no resize event.
    adjustTexeLayout(m_content->width());
}

void BookTextSheet::adjustTexeLayout(int width)
{
    const QFontMetrics metrics(m_text->font());
    const int flags = int(m_text->alignment());
    const QString &text = m_text->text();
    const QRect measured =
        metrics.boundingRect(QRect(0, 0, width, 0), flags | Qt::TextWordWrap, text);
    // A text that has to wrap fills the width, however ragged its lines end.
    const bool wraps = metrics.boundingRect(QRect(0, 0, width, 0), flags, text).width() >= width;
    // In a width of 400, a text 300 wide gets an indent of 50. A wrapped text whose longest line
    // is 380 gets 0: an indent of 10 would narrow the label and break its lines anew.
    m_text->setIndent(!wraps && measured.width() < width ? (width - measured.width()) / 2 : 0);
}

bool BookTextSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && event->type() == QEvent::Resize)
        adjustTexeLayout(m_content->width());
    return VeSheet::eventFilter(watched, event);
}
