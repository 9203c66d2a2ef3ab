// Draws the pictures of the shipped skins. Run at build time:
//   skinart <skin root> <frames folder>
// writes the pictures of the skin root, of "default" and of "blue", and the
// frames of the animations below the frames folder (one subfolder each), which
// the build then joins into MNG and GIF files.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cstdio>

namespace {

// The colours of one skin. The last three are named for the title buttons but serve elsewhere too:
// close marks the chapter ribbon and a hovered entry button, minimise a book of the collection
// picture, and maximise, darkened, the finished badges. Changing one of them changes those
// pictures as well.
struct Palette
{
    QColor accent;
    QColor accentDark;
    QColor accentLight;
    QColor paper;
    QColor ink;
    QColor close;
    QColor minimise;
    QColor maximise;
};

// Both palettes are filled by position, so a field added to or moved within Palette needs the same
// change in each list here.
const Palette kDefault{QColor("#2f8f83"), QColor("#1f6b62"), QColor("#d5ece8"), QColor("#fbfaf6"),
                       QColor("#3b3a36"), QColor("#e0675c"), QColor("#e8b04a"), QColor("#6bb36a")};
const Palette kBlue{QColor("#2d6cdf"), QColor("#1d4ea8"), QColor("#dbe7fb"), QColor("#f7faff"),
                    QColor("#26364f"), QColor("#3f74d8"), QColor("#6e9ae6"), QColor("#9dbcf0")};

// Cleared by save() on the first failed write and never set again. Drawing goes on after a
// failure, so one run reports every picture that could not be written, and main() turns the flag
// into the exit code.
bool g_ok = true;

// Gives a transparent picture to draw on. The fill is needed because a new QImage holds
// uninitialised memory, which would show through wherever a picture leaves its background open.
QImage canvas(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Creates the target folder when it is missing, so callers can pass paths below folders that do
// not exist yet. The format is named outright and does not depend on the file's suffix.
void save(const QImage &img, const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!img.save(path, "PNG")) {
        std::fprintf(stderr, "skinart: cannot write %s\n", qPrintable(path));
        g_ok = false;
    }
}

// Starts painting on the image with smooth edges. The caller keeps both objects and has to call
// end() on the painter before it saves the image, so that painting is complete when the pixels are
// read.
void begin(QPainter &p, QImage &img)
{
    p.begin(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
}

// The size is given in pixels, not points, so a glyph fills the same part of its picture whatever
// resolution the platform reports. Where the named font is not installed, Qt picks a substitute
// and the glyph shapes differ.
QFont glyphFont(int px, bool bold = true)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// ---- message-box icons (skin root) ----

void messageIcons(const QString &root)
{
    {
        QImage img = canvas(48, 48);
        QPainter p;
        begin(p, img);
        // The warning triangle has its apex at x 24, the middle of the 48-pixel canvas, and its
        // base corners 21 pixels to either side. The round pen joins soften the three corners.
        QPainterPath tri;
        tri.moveTo(24, 4);
        tri.lineTo(45, 42);
        tri.lineTo(3, 42);
        tri.closeSubpath();
        QLinearGradient g(0, 4, 0, 42);
        g.setColorAt(0, QColor("#f5c04a"));
        g.setColorAt(1, QColor("#e39a2b"));
        p.setPen(QPen(QColor("#b8751c"), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(g);
        p.drawPath(tri);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // The exclamation mark: a bar and a dot, both 5 wide from x 21.5, so their middle is 21.5
        // + 2.5 = 24, right under the apex. The bar ends at y 31 and the dot starts at 33.
        p.drawRoundedRect(QRectF(21.5, 15, 5, 16), 2.5, 2.5);
        p.drawEllipse(QRectF(21.5, 33, 5, 5));
        p.end();
        save(img, root + "/msg_alert.png");
    }
    // Draws a disc with one glyph in its middle. The gradient's centre (18, 14) lies up and left
    // of the disc's centre (24, 24), which makes the disc look lit from that side. The text
    // rectangle equals the disc's, so centring the glyph needs no font measurements.
    auto roundIcon = [&](const QString &name, const QColor &c1, const QColor &c2,
                         const QString &glyph) {
        QImage img = canvas(48, 48);
        QPainter p;
        begin(p, img);
        QRadialGradient g(18, 14, 34);
        g.setColorAt(0, c1);
        g.setColorAt(1, c2);
        p.setPen(QPen(c2.darker(120), 1.5));
        p.setBrush(g);
        p.drawEllipse(QRectF(3, 3, 42, 42));
        p.setPen(Qt::white);
        p.setFont(glyphFont(28));
        p.drawText(QRectF(3, 3, 42, 42), Qt::AlignCenter, glyph);
        p.end();
        save(img, root + "/" + name);
    };
    roundIcon("msg_info.png", QColor("#5fb3a8"), kDefault.accentDark, "i");
    roundIcon("msg_question.png", QColor("#6f9be8"), QColor("#2d5cb8"), "?");
}

// ---- title buttons ----

enum class State { Normal, Hover, Pressed, Inactive };

// Draws one round title button. The state picks the fill: pressed darkens the base colour,
// inactive replaces it with a grey that is the same for all buttons. kind picks the symbol: 0 a
// cross, 1 a minus, anything else a plus.
void titleButton(const QString &path, const QColor &base, int kind, State state)
{
    QImage img = canvas(14, 14);
    QPainter p;
    begin(p, img);
    QColor fill = base;
    if (state == State::Pressed)
        fill = base.darker(130);
    if (state == State::Inactive)
        fill = QColor("#cfcdc8");
    p.setPen(QPen(fill.darker(125), 1));
    p.setBrush(fill);
    p.drawEllipse(QRectF(1, 1, 12, 12));
    // The symbol appears only under the pointer or while pressed; a normal or inactive button is a
    // plain disc. Its black is translucent, so the button's own colour tints it.
    if (state == State::Hover || state == State::Pressed) {
        p.setPen(QPen(QColor(0, 0, 0, 150), 1.4, Qt::SolidLine, Qt::RoundCap));
        if (kind == 0) {
            p.drawLine(QPointF(4.6, 4.6), QPointF(9.4, 9.4));
            p.drawLine(QPointF(9.4, 4.6), QPointF(4.6, 9.4));
        } else if (kind == 1) {
            p.drawLine(QPointF(4, 7), QPointF(10, 7));
        } else {
            p.drawLine(QPointF(4, 7), QPointF(10, 7));
            p.drawLine(QPointF(7, 4), QPointF(7, 10));
        }
    }
    p.end();
    save(img, path);
}

// Writes twelve files per skin. The arrays run in parallel: names and colours by button, suffix
// and states by state, and k is also the kind that titleButton() expects. For k = 1 and s = 1 the
// file is title_min_h.png, a hovered minus in the minimise colour.
void titleButtons(const QString &dir, const Palette &pal)
{
    const QString names[3] = {"close", "min", "max"};
    const QColor colours[3] = {pal.close, pal.minimise, pal.maximise};
    const QString suffix[4] = {"", "_h", "_p", "_i"};
    const State states[4] = {State::Normal, State::Hover, State::Pressed, State::Inactive};
    for (int k = 0; k < 3; ++k) {
        for (int s = 0; s < 4; ++s)
            titleButton(dir + "/title_" + names[k] + suffix[s] + ".png", colours[k], k, states[s]);
    }
}

// The title bar's menu button: three short bars in the title's ink, drawn on
// whole pixels so they stay crisp at the size the bar shows them.
void menuButtonIcon(const QString &path, const Palette &pal)
{
    QImage img = canvas(16, 16);
    QPainter p;
    begin(p, img);
    p.setPen(Qt::NoPen);
    p.setBrush(pal.ink);
    // The bars start at y 3, 7 and 11 and are 2 high, so 2 clear pixel rows lie between them and 3
    // remain above and below.
    for (int row = 0; row < 3; ++row)
        p.drawRoundedRect(QRectF(2, 3 + row * 4, 12, 2), 1, 1);
    p.end();
    save(img, path);
}

// ---- small icons ----

void notesIcon(const QString &path, const Palette &pal)
{
    QImage img = canvas(24, 24);
    QPainter p;
    begin(p, img);
    // The sheet's outline leaves out the top right corner: it runs straight from (15, 2.5) to (20,
    // 7.5). The fold drawn afterwards is the triangle on that slanted edge, so the two shapes must
    // be moved together.
    QPainterPath sheet;
    sheet.moveTo(5, 2.5);
    sheet.lineTo(15, 2.5);
    sheet.lineTo(20, 7.5);
    sheet.lineTo(20, 21.5);
    sheet.lineTo(5, 21.5);
    sheet.closeSubpath();
    p.setPen(QPen(pal.accentDark, 1.2));
    p.setBrush(pal.paper);
    p.drawPath(sheet);
    p.setBrush(pal.accentLight);
    QPainterPath fold;
    fold.moveTo(15, 2.5);
    fold.lineTo(15, 7.5);
    fold.lineTo(20, 7.5);
    fold.closeSubpath();
    p.drawPath(fold);
    p.setPen(QPen(pal.accent, 1.4, Qt::SolidLine, Qt::RoundCap));
    // Four text lines at y 10.5, 13.5, 16.5 and 19.5. The last ends at x 13 instead of 17, like
    // the short last line of a paragraph.
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(8, 10.5 + i * 3), QPointF(i == 3 ? 13 : 17, 10.5 + i * 3));
    p.end();
    save(img, path);
}

// Draws a cloud made of overlapping ellipses. They are united into one path before painting,
// because stroking them one by one would leave their outlines visible inside the cloud.
void cloudIcon(const QString &path, const Palette &pal)
{
    QImage img = canvas(24, 24);
    QPainter p;
    begin(p, img);
    QPainterPath cloud;
    const QRectF puffs[] = {QRectF(2.5, 10, 9, 9), QRectF(7, 5, 11, 11), QRectF(13.5, 9.5, 8, 8),
                            QRectF(6, 12.5, 13, 6.5)};
    for (const QRectF &r : puffs) {
        QPainterPath puff;
        puff.addEllipse(r);
        cloud = cloud.united(puff);
    }
    QLinearGradient g(0, 4, 0, 18);
    g.setColorAt(0, pal.accentLight.lighter(105));
    g.setColorAt(1, pal.accent.lighter(140));
    p.setPen(QPen(pal.accentDark, 1.2));
    p.setBrush(g);
    p.drawPath(cloud);
    p.end();
    save(img, path);
}

// Draws a chevron on a translucent disc. The dark disc with its pale rim and white arrow stays
// visible over light as well as dark content.
void arrowCursor(const QString &path, bool left, const Palette &pal)
{
    QImage img = canvas(32, 32);
    QPainter p;
    begin(p, img);
    QColor disc = pal.ink;
    disc.setAlpha(150);
    p.setPen(QPen(QColor(255, 255, 255, 200), 1.5));
    p.setBrush(disc);
    p.drawEllipse(QRectF(2, 2, 28, 28));
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPolygonF chevron;
    // The two chevrons mirror each other about x 16, the middle of the canvas: 32 - 18.5 = 13.5
    // and 32 - 11.5 = 20.5. Change both when one is moved.
    if (left)
        chevron << QPointF(18.5, 9) << QPointF(11.5, 16) << QPointF(18.5, 23);
    else
        chevron << QPointF(13.5, 9) << QPointF(20.5, 16) << QPointF(13.5, 23);
    p.drawPolyline(chevron);
    p.end();
    save(img, path);
}

// Builds the cup from back to front: body, handle, the band of coffee below the rim, then the
// steam.
void coffeeIcon(const QString &path, const Palette &pal)
{
    QImage img = canvas(32, 32);
    QPainter p;
    begin(p, img);
    p.setPen(QPen(pal.accentDark, 1.5));
    p.setBrush(pal.paper);
    QPainterPath cup;
    cup.moveTo(6, 13);
    cup.lineTo(22, 13);
    cup.lineTo(20.5, 25);
    cup.quadTo(20, 27, 18, 27);
    cup.lineTo(10, 27);
    cup.quadTo(8, 27, 7.5, 25);
    cup.closeSubpath();
    p.drawPath(cup);
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
    // Starting at -90 degrees and sweeping 180 gives the right half of the circle, which is the
    // handle.
    p.drawArc(QRectF(19, 15, 7, 7), -90 * 16, 180 * 16);
    p.setBrush(pal.accent);
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(7, 14, 14, 3));
    p.setPen(QPen(pal.accent.lighter(130), 1.4, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i) {
        QPainterPath steam;
        // The plumes rise at x 10, 14 and 18 from y 11 to y 4. The two control points lie on
        // opposite sides of x, which bends each plume first left and then right.
        const qreal x = 10 + i * 4;
        steam.moveTo(x, 11);
        steam.cubicTo(x - 2, 9, x + 2, 7, x, 4);
        p.drawPath(steam);
    }
    p.end();
    save(img, path);
}

// Draws the placeholder portrait: 1 is the picture saved as male, 2 as female, and other values
// take the grey colours. The question mark is drawn for 0 alone.
void avatar(const QString &path, int gender, const Palette &pal)
{
    QImage img = canvas(50, 50);
    QPainter p;
    begin(p, img);
    QColor back = gender == 1   ? QColor("#cfe0f2")
                  : gender == 2 ? QColor("#f4d6dc")
                                : QColor("#e3e1dc");
    QColor figure = gender == 1   ? QColor("#4f78a8")
                    : gender == 2 ? QColor("#b95a72")
                                  : QColor("#8c8982");
    p.setPen(QPen(pal.accentDark.lighter(150), 1));
    p.setBrush(back);
    p.drawRoundedRect(QRectF(0.5, 0.5, 49, 49), 8, 8);
    // The body reaches down to y 50, the edge of the canvas. Clipping to the inner 48 pixels keeps
    // it from painting over the one-pixel border drawn just before.
    p.setClipRect(QRectF(1, 1, 48, 48));
    p.setPen(Qt::NoPen);
    p.setBrush(figure);
    if (gender == 2) {
        // Hair falling to the shoulders behind the head.
        p.drawRoundedRect(QRectF(14, 9, 22, 26), 11, 11);
    }
    // The head has the same colour as the hair and the body, so the shapes merge into one
    // silhouette and only the background separates them.
    p.drawEllipse(QRectF(16.5, 10, 17, 19));
    QPainterPath body;
    body.moveTo(6, 50);
    body.cubicTo(7, 36, 15, 31, 25, 31);
    body.cubicTo(35, 31, 43, 36, 44, 50);
    body.closeSubpath();
    p.drawPath(body);
    if (gender == 0) {
        p.setPen(Qt::white);
        p.setFont(glyphFont(13));
        p.drawText(QRectF(16.5, 10, 17, 19), Qt::AlignCenter, "?");
    }
    p.end();
    save(img, path);
}

// Draws a light bulb. The glass ends at y 11 and the first base ring starts at 10.5, so the ring
// has to be painted after the glass to cover its lower edge. Both rings are centred on x 8 like
// the glass.
void bulbIcon(const QString &path, const Palette &pal)
{
    QImage img = canvas(16, 16);
    QPainter p;
    begin(p, img);
    p.setPen(QPen(QColor("#b8861c"), 1));
    p.setBrush(QColor("#f6cf55"));
    p.drawEllipse(QRectF(3, 1, 10, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(pal.ink);
    p.drawRoundedRect(QRectF(5.5, 10.5, 5, 2), 1, 1);
    p.drawRoundedRect(QRectF(6, 13, 4, 2), 1, 1);
    p.end();
    save(img, path);
}

// Draws a framed landscape. The hills stand on y 12.5, just inside the frame's lower edge at 13.5,
// and their two peaks are at (6.5, 7) and (10.5, 8.5). The sun keeps its yellow in whichever
// palette is passed.
void pictureIcon(const QString &path, const Palette &pal)
{
    QImage img = canvas(16, 16);
    QPainter p;
    begin(p, img);
    p.setPen(QPen(pal.accentDark, 1));
    p.setBrush(pal.paper);
    p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(pal.accent);
    QPolygonF hills;
    hills << QPointF(2.5, 12.5) << QPointF(6.5, 7) << QPointF(9, 10) << QPointF(10.5, 8.5)
          << QPointF(13.5, 12.5);
    p.drawPolygon(hills);
    p.setBrush(QColor("#e8b04a"));
    p.drawEllipse(QRectF(9.5, 4, 3, 3));
    p.end();
    save(img, path);
}

// Draws a white sign on a disc: a tick on the finished colour, or an open book on the accent
// colour. The sign differs as well as the colour, so the two states can be told apart without
// relying on colour.
void bookBadge(const QString &path, bool finished, const Palette &pal)
{
    QImage img = canvas(20, 20);
    QPainter p;
    begin(p, img);
    p.setPen(Qt::NoPen);
    p.setBrush(finished ? pal.maximise.darker(110) : pal.accent);
    p.drawEllipse(QRectF(1, 1, 18, 18));
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    if (finished) {
        QPolygonF tick;
        tick << QPointF(5.5, 10) << QPointF(8.5, 13) << QPointF(14.5, 7);
        p.drawPolyline(tick);
    } else {
        // An open book.
        p.setPen(QPen(Qt::white, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The path starts at the top of the spine, goes round the left page and then the right
        // page back to its start; the last line runs down the spine from (10, 7) to (10, 14). The
        // page edges at x 4.5 and 15.5 are equally far from the spine.
        QPainterPath book;
        book.moveTo(10, 7);
        book.quadTo(7, 5.5, 4.5, 6.5);
        book.lineTo(4.5, 13.5);
        book.quadTo(7, 12.5, 10, 14);
        book.quadTo(13, 12.5, 15.5, 13.5);
        book.lineTo(15.5, 6.5);
        book.quadTo(13, 5.5, 10, 7);
        book.lineTo(10, 14);
        p.drawPath(book);
    }
    p.end();
    save(img, path);
}

// Draws the picture of one book type. The case numbers are the positions in the types list of
// skinPictures(), which also supplies the file names, so a new type needs a change in both places.
void bookType(const QString &path, int kind, const Palette &pal)
{
    QImage img = canvas(24, 24);
    QPainter p;
    begin(p, img);
    auto cover = [&](QRectF r, const QColor &c) {
        p.setPen(QPen(c.darker(140), 1));
        p.setBrush(c);
        p.drawRoundedRect(r, 1.5, 1.5);
        p.setPen(QPen(c.lighter(160), 1));
        p.drawLine(QPointF(r.left() + 2.5, r.top() + 1), QPointF(r.left() + 2.5, r.bottom() - 1));
    };
    switch (kind) {
    case 0: // normal
        cover(QRectF(5, 3, 14, 18), pal.accent);
        break;
    case 1: // has chapters
        cover(QRectF(5, 3, 14, 18), pal.accent);
        p.setPen(Qt::NoPen);
        p.setBrush(pal.paper);
        // Three title bars at y 7, 11 and 15 are all that sets this picture apart from the normal
        // book.
        for (int i = 0; i < 3; ++i)
            p.drawRect(QRectF(10, 7 + i * 4, 6, 1.6));
        break;
    case 2: // collection
        // The books are painted from left to right and overlap: the first spans x 2 to 12, the
        // second starts at 8 and the third at 13. Reversing the calls would turn the stack round.
        cover(QRectF(2, 5, 10, 16), pal.accentDark);
        cover(QRectF(8, 4, 10, 17), pal.accent);
        cover(QRectF(13, 3, 9, 18), pal.minimise);
        break;
    case 3: { // chapter
        p.setPen(QPen(pal.accentDark, 1));
        p.setBrush(pal.paper);
        p.drawRect(QRectF(5.5, 3.5, 13, 17));
        p.setPen(QPen(pal.accent, 1.4));
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(8, 8 + i * 3), QPointF(16, 8 + i * 3));
        p.setPen(Qt::NoPen);
        p.setBrush(pal.close);
        // The ribbon hangs from the page's top edge. The point (15.5, 7.5) lies above the two
        // lower corners at y 9 and cuts the notch into its end.
        QPolygonF mark;
        mark << QPointF(14, 3.5) << QPointF(17, 3.5) << QPointF(17, 9) << QPointF(15.5, 7.5)
             << QPointF(14, 9);
        p.drawPolygon(mark);
        break;
    }
    default: // other
        cover(QRectF(5, 3, 14, 18), QColor("#9c9a94"));
        p.setPen(Qt::white);
        p.setFont(glyphFont(11));
        p.drawText(QRectF(7, 3, 12, 18), Qt::AlignCenter, "?");
        break;
    }
    p.end();
    save(img, path);
}

// Draws one rank's box. Without the check the fill is a lighter shade of the rank's colour, while
// the border is taken from the full colour in both forms, so the rank stays recognisable.
void rankIcon(const QString &path, const QColor &colour, bool checked)
{
    QImage img = canvas(14, 14);
    QPainter p;
    begin(p, img);
    p.setPen(QPen(colour.darker(130), 1));
    p.setBrush(checked ? colour : colour.lighter(150));
    p.drawRoundedRect(QRectF(1.5, 1.5, 11, 11), 3, 3);
    if (checked) {
        p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPolygonF tick;
        tick << QPointF(4, 7.2) << QPointF(6.2, 9.4) << QPointF(10, 4.8);
        p.drawPolyline(tick);
    }
    p.end();
    save(img, path);
}

// A catalogue cell's background: 72 x 72, so that it sits above the
// cell's two caption lines (drawn on a 96 grid and scaled).
void appCell(const QString &path, bool folder, bool finished, bool selected, const Palette &pal)
{
    QImage img = canvas(72, 72);
    QPainter p;
    begin(p, img);
    // The coordinates below are on the 96 grid: 96 * 0.75 = 72. Pen widths shrink too, so the
    // selected edge of 2.5 comes out just under 2 pixels wide.
    p.scale(0.75, 0.75);
    QColor base = finished ? pal.accentLight : pal.paper;
    QColor edge = selected ? pal.accent : QColor("#d3d0c8");
    // The folder's tab spans y 8 to 24 and is painted first. The body starts at y 16 and covers
    // the tab's lower half, so only its top sticks out.
    if (folder) {
        QPainterPath tab;
        tab.addRoundedRect(QRectF(6, 8, 36, 16), 5, 5);
        p.setPen(QPen(edge, selected ? 2 : 1));
        p.setBrush(base.darker(104));
        p.drawPath(tab);
    }
    p.setPen(QPen(edge, selected ? 2.5 : 1));
    p.setBrush(base);
    // Both forms end at the same height, 16 + 74 = 4 + 86 = 90, so folders and plain cells line up
    // at the bottom.
    p.drawRoundedRect(QRectF(4, folder ? 16 : 4, 88, folder ? 74 : 86), 10, 10);
    if (finished) {
        p.setPen(Qt::NoPen);
        p.setBrush(pal.maximise.darker(110));
        p.drawEllipse(QRectF(72, folder ? 20 : 8, 16, 16));
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPolygonF tick;
        // The height of the badge's centre: the circle is 16 high and starts at y 20 or 8, so its
        // middle is 28 or 16. It has to follow the circle above when that is moved.
        const qreal y = folder ? 28 : 16;
        tick << QPointF(76, y) << QPointF(79, y + 3) << QPointF(84.5, y - 3);
        p.drawPolyline(tick);
    }
    p.end();
    save(img, path);
}

// The picture of an app without one of its own: 48 x 48, inside the cell's
// background (drawn on a 64 grid and scaled).
void appDefaultIcon(const QString &path, const Palette &pal)
{
    QImage img = canvas(48, 48);
    QPainter p;
    begin(p, img);
    // From here on coordinates are on the 64 grid, 64 * 0.75 = 48. The gradient's end points are
    // scaled along with the shapes.
    p.scale(0.75, 0.75);
    QLinearGradient g(0, 4, 0, 60);
    g.setColorAt(0, pal.accent.lighter(120));
    g.setColorAt(1, pal.accentDark);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(4, 4, 56, 56), 12, 12);
    // Two stacked cards: the program's flash cards.
    p.setBrush(QColor(255, 255, 255, 120));
    // The rear card is translucent white, so the background shows through it. The solid front card
    // is painted second, lower and further left, and hides part of it.
    p.drawRoundedRect(QRectF(20, 14, 30, 22), 3, 3);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(14, 22, 30, 24), 3, 3);
    p.setBrush(pal.accent);
    p.drawRoundedRect(QRectF(19, 29, 20, 2.5), 1, 1);
    p.drawRoundedRect(QRectF(19, 35, 13, 2.5), 1, 1);
    p.end();
    save(img, path);
}

// Draws a white cross on a disc. At rest the disc is a grey shared by the palettes; under the
// pointer it takes the palette's close colour.
void closeEntry(const QString &path, bool hover, const Palette &pal)
{
    QImage img = canvas(16, 16);
    QPainter p;
    begin(p, img);
    p.setPen(Qt::NoPen);
    p.setBrush(hover ? pal.close : QColor("#b9b6ae"));
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
    p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
    p.end();
    save(img, path);
}

// Draws an open arrowhead. The colour is passed in rather than taken from a palette, which lets
// panelPictures() ask for the faded arrows with a translucent colour.
void smallArrow(const QString &path, int direction, const QColor &colour)
{
    // direction: 0 down, 1 left, 2 right, 3 up
    QImage img = canvas(12, 12);
    QPainter p;
    begin(p, img);
    p.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPolygonF v;
    switch (direction) {
    case 0:
        v << QPointF(2.5, 4.5) << QPointF(6, 8) << QPointF(9.5, 4.5);
        break;
    case 1:
        // The left and right arrows mirror each other about x 6: 12 - 7.5 = 4.5 and 12 - 4 = 8.
        v << QPointF(7.5, 2.5) << QPointF(4, 6) << QPointF(7.5, 9.5);
        break;
    case 2:
        v << QPointF(4.5, 2.5) << QPointF(8, 6) << QPointF(4.5, 9.5);
        break;
    default:
        v << QPointF(2.5, 7.5) << QPointF(6, 4) << QPointF(9.5, 7.5);
        break;
    }
    p.drawPolyline(v);
    p.end();
    save(img, path);
}

// Both forms draw the same box at the same place, so switching between them does not make the box
// jump; only the colours and the tick change.
void checkMark(const QString &path, bool on, const Palette &pal)
{
    QImage img = canvas(16, 16);
    QPainter p;
    begin(p, img);
    p.setPen(QPen(on ? pal.accentDark : QColor("#a9a69e"), 1));
    p.setBrush(on ? pal.accent : Qt::white);
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    if (on) {
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPolygonF tick;
        tick << QPointF(4.5, 8) << QPointF(7, 10.5) << QPointF(11.5, 5.5);
        p.drawPolyline(tick);
    }
    p.end();
    save(img, path);
}

// ---- book lists ----

// The state icons of a book list's right column, 20 x 20, each with a hover
// form: the arrow of a book with sub-books, the current book's tick, and a
// kbase row's collapse (minus) and expand (plus) buttons.
void bookListIcon(const QString &path, int kind, bool hover, const Palette &pal)
{
    QImage img = canvas(20, 20);
    QPainter p;
    begin(p, img);
    // Hovering inverts the icon: a pale sign on a full accent disc instead of a dark sign on a
    // pale one. The sign's colour has to change together with the fill below, or it would lose its
    // contrast.
    const QColor ink = hover ? pal.paper : pal.accentDark;
    p.setPen(QPen(hover ? pal.accentDark : pal.accent, 1));
    p.setBrush(hover ? pal.accent : pal.accentLight);
    // Only the current book's tick sits in a rounded square; the other kinds get a circle of the
    // same extent.
    if (kind == 1)
        p.drawRoundedRect(QRectF(2.5, 2.5, 15, 15), 3.5, 3.5);
    else
        p.drawEllipse(QRectF(2.5, 2.5, 15, 15));
    p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case 0: { // sub-books: a chevron to the right
        QPolygonF v;
        v << QPointF(8.5, 6) << QPointF(12.5, 10) << QPointF(8.5, 14);
        p.drawPolyline(v);
        break;
    }
    case 1: { // the current book
        QPolygonF tick;
        tick << QPointF(6, 10.3) << QPointF(8.8, 13) << QPointF(14, 7.2);
        p.drawPolyline(tick);
        break;
    }
    case 2: // collapse
        p.drawLine(QPointF(6.5, 10), QPointF(13.5, 10));
        break;
    default: // expand
        p.drawLine(QPointF(6.5, 10), QPointF(13.5, 10));
        p.drawLine(QPointF(10, 6.5), QPointF(10, 13.5));
        break;
    }
    p.end();
    save(img, path);
}

// Writes each icon in its normal and its hovered form. A name's position in the list is the kind
// bookListIcon() draws, so the order must match the cases there: 2 is the minus of collapse and 3
// the plus of expand.
void bookListIcons(const QString &dir, const Palette &pal)
{
    const char *names[] = {"booklist_arrow", "checkbox_current_book", "collapse", "expand"};
    for (int kind = 0; kind < 4; ++kind) {
        bookListIcon(dir + "/" + names[kind] + ".png", kind, false, pal);
        bookListIcon(dir + "/" + names[kind] + "_h.png", kind, true, pal);
    }
}

// ---- question panels ----

// The speaker of the pronunciation buttons; with `on` false it is the
// auto-read switch turned off (struck through).
void speakerIcon(const QString &path, const Palette &pal, bool hover, bool on)
{
    QImage img = canvas(20, 20);
    QPainter p;
    begin(p, img);
    const QColor ink = hover ? pal.accent : pal.accentDark;
    QPainterPath body;
    body.moveTo(2.5, 7.5);
    body.lineTo(6, 7.5);
    body.lineTo(10.5, 3.5);
    body.lineTo(10.5, 16.5);
    body.lineTo(6, 12.5);
    body.lineTo(2.5, 12.5);
    body.closeSubpath();
    p.setPen(QPen(ink, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(on ? pal.accentLight : QColor("#e4e2dc"));
    p.drawPath(body);
    p.setBrush(Qt::NoBrush);
    // The sound waves are arcs of 110 degrees centred on three o'clock, from -55 to +55. They
    // reach x 14 and x 18. The cross of the other form takes up the same space, so the speaker
    // itself need not move.
    if (on) {
        p.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(8, 6.5, 6, 7), -55 * 16, 110 * 16);
        p.drawArc(QRectF(8, 3.5, 10, 13), -55 * 16, 110 * 16);
    } else {
        p.setPen(QPen(QColor("#b0584f"), 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(13, 7), QPointF(18, 13));
        p.drawLine(QPointF(18, 7), QPointF(13, 13));
    }
    p.end();
    save(img, path);
}

// The prompt button of the recite panel: a light bulb of hints.
void promptIcon(const QString &path, const Palette &pal, bool hover)
{
    QImage img = canvas(22, 22);
    QPainter p;
    begin(p, img);
    p.setPen(QPen(hover ? pal.accent : pal.accentDark, 1.2));
    p.setBrush(hover ? pal.accentLight : pal.paper);
    p.drawRoundedRect(QRectF(1.5, 1.5, 19, 19), 4, 4);
    p.setPen(QPen(pal.accentDark, 1.6, Qt::SolidLine, Qt::RoundCap));
    // An eye: reveal.
    QPainterPath eye;
    // The lids are two curves whose control points lie at y 4.5 and 17.5. Such a curve goes only
    // halfway towards its control point, so the eye opens from y 7.75 to 14.25, and the pupil from
    // 8.5 to 13.5 fits inside.
    eye.moveTo(4.5, 11);
    eye.quadTo(11, 4.5, 17.5, 11);
    eye.quadTo(11, 17.5, 4.5, 11);
    p.setBrush(Qt::NoBrush);
    p.drawPath(eye);
    p.setPen(Qt::NoPen);
    p.setBrush(pal.accent);
    p.drawEllipse(QRectF(8.5, 8.5, 5, 5));
    p.end();
    save(img, path);
}

// Right, wrong and chosen marks of the choice and recite panels.
void answerMark(const QString &path, int kind, const Palette &pal)
{
    QImage img = canvas(18, 18);
    QPainter p;
    begin(p, img);
    // kind is the index into this list and must be 0, 1 or 2: right, wrong, chosen. The first two
    // colours are the same for every skin; the chosen mark follows the palette.
    const QColor colours[] = {QColor("#4f9d54"), QColor("#cf5a4e"), pal.accent};
    p.setPen(Qt::NoPen);
    p.setBrush(colours[kind]);
    p.drawEllipse(QRectF(1, 1, 16, 16));
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (kind == 0) {
        QPolygonF tick;
        tick << QPointF(5, 9.5) << QPointF(8, 12.5) << QPointF(13, 6);
        p.drawPolyline(tick);
    } else if (kind == 1) {
        p.drawLine(QPointF(6, 6), QPointF(12, 12));
        p.drawLine(QPointF(12, 6), QPointF(6, 12));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(6, 6, 6, 6));
    }
    p.end();
    save(img, path);
}

// Draws the pictures of the question panels. The last two speaker arguments are hover and on, so
// autoread_off.png is the form without hover and without sound waves.
void panelPictures(const QString &dir, const Palette &pal)
{
    speakerIcon(dir + "/speaker.png", pal, false, true);
    speakerIcon(dir + "/speaker_h.png", pal, true, true);
    speakerIcon(dir + "/autoread_off.png", pal, false, false);
    promptIcon(dir + "/prompt.png", pal, false);
    promptIcon(dir + "/prompt_h.png", pal, true);
    answerMark(dir + "/mark_right.png", 0, pal);
    answerMark(dir + "/mark_wrong.png", 1, pal);
    answerMark(dir + "/mark_chosen.png", 2, pal);
    // The thumbnail strip's page buttons, and their disabled look.
    smallArrow(dir + "/thumb_prev.png", 1, pal.accentDark);
    smallArrow(dir + "/thumb_next.png", 2, pal.accentDark);
    // The disabled arrows use the ink at an alpha of 70 out of 255, a little over a quarter, so
    // they blend into whatever background the strip has.
    QColor dim = pal.ink;
    dim.setAlpha(70);
    smallArrow(dir + "/thumb_prev_d.png", 1, dim);
    smallArrow(dir + "/thumb_next_d.png", 2, dim);
}

// ---- animations (frames) ----

void syncFrames(const QString &dir, const Palette &pal)
{
    // Twelve frames turn the ring by 30 degrees each. The last stands at 330, so the step back to
    // the first is again 30 degrees and the loop runs without a jump.
    const int frames = 12;
    for (int f = 0; f < frames; ++f) {
        QImage img = canvas(16, 16);
        QPainter p;
        begin(p, img);
        // The origin is moved to the middle before the rotation, so the ring spins on the spot; in
        // the other order the whole picture would circle round the corner.
        p.translate(8, 8);
        p.rotate(f * 360.0 / frames);
        p.setPen(QPen(pal.accent, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        const QRectF ring(-5.5, -5.5, 11, 11);
        // The arcs cover 20 to 160 and 200 to 340 degrees. The gaps of 40 degrees around 0 and 180
        // are where the arrowheads go.
        p.drawArc(ring, 20 * 16, 140 * 16);
        p.drawArc(ring, 200 * 16, 140 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(pal.accent);
        for (int side = 0; side < 2; ++side) {
            // Saving and restoring confines the half turn to one arrowhead. The second head is the
            // first turned by 180 degrees, and both point clockwise, the way the frames rotate.
            p.save();
            p.rotate(side * 180);
            QPolygonF head;
            head << QPointF(5.5 - 3, -1.2) << QPointF(5.5 + 3, -1.2) << QPointF(5.5, 2.6);
            p.drawPolygon(head);
            p.restore();
        }
        p.end();
        // The frame number is padded to two digits, 00 to 11, so sorting the files by name keeps
        // them in playing order.
        save(img, QStringLiteral("%1/%2.png").arg(dir).arg(f, 2, 10, QLatin1Char('0')));
    }
}

// Draws a ring of eight dots at fixed places and moves only their brightness, so each frame passes
// the brightest spot on to the next dot clockwise.
void loadingFrames(const QString &dir, const Palette &pal)
{
    const int frames = 8;
    for (int f = 0; f < frames; ++f) {
        QImage img = canvas(32, 32);
        QPainter p;
        begin(p, img);
        p.translate(16, 16);
        p.setPen(Qt::NoPen);
        for (int d = 0; d < 8; ++d) {
            QColor c = pal.accent;
            // Alpha runs from 40 to 40 + 7 * 30 = 250 and so stays below 255. In frame 0 dot 7 is
            // the brightest; in frame 1 dot 0 is, since (0 - 1 + 8) % 8 = 7. Adding 8 keeps the
            // left side positive, as % would otherwise give a negative remainder.
            c.setAlpha(40 + ((d - f + 8) % 8) * 30);
            p.save();
            p.rotate(d * 45.0);
            p.setBrush(c);
            p.drawEllipse(QRectF(-2.5, -13, 5, 5));
            p.restore();
        }
        p.end();
        save(img, QStringLiteral("%1/%2.png").arg(dir).arg(f, 2, 10, QLatin1Char('0')));
    }
}

void remindFrames(const QString &dir, const Palette &pal)
{
    // One angle in degrees per frame: a swing to one side, one to the other, then a rest. Frames 8
    // to 11 are upright and so is frame 0, which makes a pause of five frames when the animation
    // loops.
    const qreal angles[] = {0, 12, 18, 12, 0, -12, -18, -12, 0, 0, 0, 0};
    int n = 0;
    for (qreal a : angles) {
        QImage img = canvas(24, 24);
        QPainter p;
        begin(p, img);
        // The origin becomes the bell's pivot near the top of the picture, so the rotation swings
        // the bell from where it hangs instead of spinning it about its middle.
        p.translate(12, 4);
        p.rotate(a);
        p.setPen(QPen(QColor("#b8861c"), 1));
        p.setBrush(QColor("#f0c24e"));
        QPainterPath bell;
        bell.moveTo(-7, 13);
        bell.cubicTo(-6, 10, -6, 2, 0, 1);
        bell.cubicTo(6, 2, 6, 10, 7, 13);
        bell.closeSubpath();
        p.drawPath(bell);
        p.setBrush(pal.accentDark);
        p.setPen(Qt::NoPen);
        // The clapper below the rim and the knob at the pivot are painted after the bell and turn
        // with it.
        p.drawEllipse(QRectF(-2, 13, 4, 4));
        p.drawEllipse(QRectF(-1.5, -1, 3, 3));
        p.end();
        save(img, QStringLiteral("%1/%2.png").arg(dir).arg(n++, 2, 10, QLatin1Char('0')));
    }
}


// ---- home page: kbase, colour-bar, trend and book buttons, level pictures ----

void homeButton(const QString &path, int kind, const Palette &pal, bool hover)
{
    QImage img = canvas(24, 24);
    QPainter p;
    begin(p, img);
    // The pale tile is painted before the sign, because it would cover the sign otherwise. The
    // colour bars and the book do not use the ink chosen below, so for them the tile is the only
    // sign of hovering.
    if (hover) {
        p.setPen(Qt::NoPen);
        p.setBrush(pal.accentLight);
        p.drawRoundedRect(QRectF(0.5, 0.5, 23, 23), 5, 5);
    }
    const QColor ink = hover ? pal.accentDark : pal.accent;
    if (kind == 0) { // kbase choice: a drop arrow
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        QPainterPath arrow;
        arrow.moveTo(6, 9);
        arrow.lineTo(18, 9);
        arrow.lineTo(12, 16);
        arrow.closeSubpath();
        p.drawPath(arrow);
    } else if (kind == 1) { // colour bars: three rank bars of falling length
        const QColor bars[] = {QColor(0, 170, 0), QColor(239, 186, 44), QColor(60, 90, 220)};
        const int lengths[] = {16, 11, 7};
        // The bars start at y 5, 10.5 and 16 and all at x 4, so their lengths of 16, 11 and 7 can
        // be compared directly.
        for (int i = 0; i < 3; ++i) {
            p.setPen(Qt::NoPen);
            p.setBrush(bars[i]);
            p.drawRoundedRect(QRectF(4, 5 + i * 5.5, lengths[i], 3.5), 1, 1);
        }
    } else if (kind == 2) { // trend: a rising line over axes
        // The axes meet at (4, 20). The trend line stays inside them, starts at (6, 17), dips once
        // at x 13 and ends at its highest point, (19, 6).
        p.setPen(QPen(ink.darker(120), 1.2));
        p.drawLine(QPointF(4, 4), QPointF(4, 20));
        p.drawLine(QPointF(4, 20), QPointF(20, 20));
        p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath line;
        line.moveTo(6, 17);
        line.lineTo(10, 12);
        line.lineTo(13, 14);
        line.lineTo(19, 6);
        p.drawPath(line);
    } else { // book button: a closed book
        p.setPen(QPen(pal.accentDark, 1.2));
        p.setBrush(pal.accent);
        p.drawRoundedRect(QRectF(5, 3, 14, 18), 2, 2);
        p.setBrush(pal.paper);
        // The paper strip near the foot shows the page edges; it runs to x 19, the cover's right
        // edge, and leaves the left side closed as the spine.
        p.drawRect(QRectF(7, 17, 12, 3));
        p.setPen(QPen(pal.paper, 1.2));
        p.drawLine(QPointF(9, 7), QPointF(16, 7));
        p.drawLine(QPointF(9, 10), QPointF(14, 10));
    }
    p.end();
    save(img, path);
}

// The study's finish button: a flag on a pole.
void finishFlag(const QString &path, const Palette &pal, bool hover)
{
    QImage img = canvas(20, 20);
    QPainter p;
    begin(p, img);
    p.setPen(QPen(pal.ink, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5, 3), QPointF(5, 18));
    // The cloth's lower edge is the upper one shifted down by 7.2 and drawn backwards: 3.5 becomes
    // 10.7 and 3.8 becomes 11. The control points are shifted alike, so the flag keeps one height
    // along its wave.
    QPainterPath flag;
    flag.moveTo(5.8, 3.5);
    flag.cubicTo(9, 1.5, 12, 6, 16.5, 3.8);
    flag.lineTo(16.5, 11);
    flag.cubicTo(12, 13.2, 9, 8.7, 5.8, 10.7);
    flag.closeSubpath();
    p.setPen(QPen(pal.accentDark, 1));
    p.setBrush(hover ? pal.accentDark : pal.accent);
    p.drawPath(flag);
    p.end();
    save(img, path);
}

// The user's level: a round badge with the level number.
void levelBadge(const QString &path, int level, const Palette &pal)
{
    QImage img = canvas(22, 22);
    QPainter p;
    begin(p, img);
    QRadialGradient g(QPointF(8, 7), 14);
    g.setColorAt(0, pal.accent.lighter(140));
    g.setColorAt(1, pal.accentDark);
    p.setPen(QPen(pal.accentDark.darker(120), 1));
    p.setBrush(g);
    p.drawEllipse(QRectF(1, 1, 20, 20));
    p.setPen(Qt::white);
    // Numbers from 10 up have two digits and get a smaller font, so that they fit inside the
    // circle of 20 pixels.
    p.setFont(glyphFont(level >= 10 ? 10 : 12));
    p.drawText(QRectF(1, 1, 20, 20), Qt::AlignCenter, QString::number(level));
    p.end();
    save(img, path);
}

// The learn-finished dialog's picture: a cup with a star.
void trophy(const QString &path, const Palette &pal)
{
    QImage img = canvas(48, 48);
    QPainter p;
    begin(p, img);
    p.setPen(QPen(pal.accentDark, 2));
    p.setBrush(Qt::NoBrush);
    // The handles are half circles stretched in height: the left arc sweeps from 90 to 270
    // degrees, through nine o'clock, and the right one from 270 to 90, through three o'clock.
    p.drawArc(QRectF(5, 9, 12, 14), 90 * 16, 180 * 16);
    p.drawArc(QRectF(31, 9, 12, 14), 270 * 16, 180 * 16);
    QPainterPath cup;
    cup.moveTo(11, 7);
    cup.lineTo(37, 7);
    cup.cubicTo(37, 24, 30, 30, 24, 30);
    cup.cubicTo(18, 30, 11, 24, 11, 7);
    cup.closeSubpath();
    QLinearGradient fill(0, 7, 0, 30);
    fill.setColorAt(0, QColor("#f6d36b"));
    fill.setColorAt(1, QColor("#e2a93a"));
    p.setBrush(fill);
    p.drawPath(cup);
    p.setBrush(pal.accent);
    p.drawRect(QRectF(21, 30, 6, 6));
    p.drawRoundedRect(QRectF(14, 36, 20, 6), 2, 2);
    QPainterPath star;
    // Ten corners, 36 degrees apart, alternate between radius 7 and 3.2. The angle starts at -90
    // degrees because y grows downwards, so the first corner is the top point (24, 10) and the
    // second falls at about (25.9, 14.4).
    for (int i = 0; i < 10; ++i) {
        const double r = (i % 2) ? 3.2 : 7.0;
        const double a = -M_PI / 2 + i * M_PI / 5;
        const QPointF pt(24 + r * qCos(a), 17 + r * qSin(a));
        if (i == 0)
            star.moveTo(pt);
        else
            star.lineTo(pt);
    }
    star.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(pal.paper);
    p.drawPath(star);
    p.end();
    save(img, path);
}

// The stars within a level: five stars, the first n filled.
void levelStars(const QString &path, int filled, const Palette &pal)
{
    QImage img = canvas(80, 16);
    QPainter p;
    begin(p, img);
    for (int i = 0; i < 5; ++i) {
        QPainterPath star;
        // The centres lie at x 8, 24, 40, 56 and 72. A star with radius 7 needs 14 of its 16
        // pixels, which leaves a narrow gap to its neighbour.
        const QPointF c(8 + i * 16, 8);
        for (int k = 0; k < 10; ++k) {
            const qreal r = k % 2 ? 3 : 7;
            const qreal a = qDegreesToRadians(-90.0 + k * 36.0);
            const QPointF pt(c.x() + r * qCos(a), c.y() + r * qSin(a));
            if (k == 0)
                star.moveTo(pt);
            else
                star.lineTo(pt);
        }
        star.closeSubpath();
        p.setPen(QPen(QColor(200, 150, 30), 1));
        // Unfilled stars keep the gold outline and are painted in the paper colour, so the total
        // of five stays visible even with none filled.
        p.setBrush(i < filled ? QColor(240, 190, 50) : pal.paper);
        p.drawPath(star);
    }
    p.end();
    save(img, path);
}

void homePictures(const QString &dir, const Palette &pal)
{
    const char *names[] = {"home_kbase", "home_colorbar", "home_trend", "home_book"};
    for (int k = 0; k < 4; ++k) {
        homeButton(dir + "/" + names[k] + ".png", k, pal, false);
        homeButton(dir + "/" + names[k] + "_h.png", k, pal, true);
    }
    for (int level = 1; level <= 12; ++level)
        levelBadge(QStringLiteral("%1/hardrank_%2.png").arg(dir).arg(level), level, pal);
    for (int n = 0; n <= 5; ++n)
        levelStars(QStringLiteral("%1/stars_%2.png").arg(dir).arg(n), n, pal);
}

// ---- login and sign-up sheets ----

// The background of a sheet button, stretched by the style sheet's border
// image (corners of 6 pixels). kind: 0 the main action (filled), 1 a second
// action (outlined), 2 a light one; state: 0 normal, 1 hovered, 2 disabled.
void accountButton(const QString &path, int kind, int state, const Palette &pal)
{
    QImage img = canvas(48, 34);
    QPainter p;
    begin(p, img);
    // The half-pixel inset centres the one-pixel border on whole pixels, which keeps the straight
    // edges sharp despite the smoothing.
    const QRectF r(0.5, 0.5, 47, 33);
    QColor top, bottom, edge;
    // The disabled state is tested before the kind, so all three kinds share the same grey fill
    // and edge when disabled.
    if (state == 2) {
        top = bottom = QColor("#d9d6cf");
        edge = QColor("#c4c1b9");
    } else if (kind == 0) {
        // Hovering shifts the main button's gradient one step lighter: the lower colour becomes
        // the plain accent, which is the upper colour of the normal state.
        top = state ? pal.accent.lighter(115) : pal.accent;
        bottom = state ? pal.accent : pal.accentDark;
        edge = pal.accentDark;
    } else if (kind == 1) {
        top = bottom = state ? pal.accentLight : QColor(Qt::white);
        edge = pal.accent;
    } else {
        top = state ? pal.accentLight.lighter(104) : pal.accentLight;
        bottom = state ? pal.accentLight : pal.accentLight.darker(106);
        edge = pal.accent;
    }
    QLinearGradient fill(0, 0, 0, 34);
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.setPen(QPen(edge, 1));
    p.setBrush(fill);
    // The corner radius of 5 from the inset of 0.5 ends at 5.5, inside the 6-pixel corners the
    // style sheet keeps unstretched. A larger radius would be distorted on wide buttons.
    p.drawRoundedRect(r, 5, 5);
    // A thin highlight along the top edge.
    p.setPen(QPen(QColor(255, 255, 255, kind == 0 ? 70 : 140), 1));
    p.drawLine(QPointF(5, 1.5), QPointF(43, 1.5));
    p.end();
    save(img, path);
}

// The glyphs beside the button texts: 0 login (an arrow into a door), 1 the
// visitor (a person), 2 sign-up (a person with a plus).
void accountGlyph(const QString &path, int kind, const QColor &ink)
{
    QImage img = canvas(16, 16);
    QPainter p;
    begin(p, img);
    p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    if (kind == 0) {
        QPolygonF door;
        door << QPointF(9, 2.5) << QPointF(13.5, 2.5) << QPointF(13.5, 13.5) << QPointF(9, 13.5);
        p.drawPolyline(door);
        p.drawLine(QPointF(2.5, 8), QPointF(10, 8));
        QPolygonF head;
        head << QPointF(7, 5) << QPointF(10, 8) << QPointF(7, 11);
        p.drawPolyline(head);
    } else {
        // With a plus beside it the person moves 2 pixels left: the shoulders then span x 1 to 11
        // and make room for the plus, centred at (13, 7). Alone, the person is centred at x 8.
        const qreal x = kind == 2 ? 6 : 8;
        p.drawEllipse(QPointF(x, 5), 2.6, 2.6);
        QPainterPath body;
        body.moveTo(x - 5, 14);
        body.cubicTo(x - 5, 8.5, x + 5, 8.5, x + 5, 14);
        p.drawPath(body);
        if (kind == 2) {
            p.drawLine(QPointF(13, 4), QPointF(13, 10));
            p.drawLine(QPointF(10, 7), QPointF(16, 7));
        }
    }
    p.end();
    save(img, path);
}

// The decoration under a sheet's form: a fanned stack of study cards, the
// top one ticked (login) or carrying an envelope (sign-up).
void accountPhoto(const QString &path, bool signUp, const Palette &pal)
{
    QImage img = canvas(240, 64);
    QPainter p;
    begin(p, img);
    const QColor cards[] = {pal.accentLight, pal.accentLight.darker(104), pal.paper};
    // The cards turn by -12, 0 and 12 degrees about one point below them, (120, 58), which spreads
    // them like a hand of cards. Each turn is undone before the next, so the angles do not add up.
    // The paper-coloured card comes last and lies on top.
    for (int i = 0; i < 3; ++i) {
        p.save();
        p.translate(120, 58);
        p.rotate(-12 + i * 12);
        p.setPen(QPen(pal.accent, 1));
        p.setBrush(cards[i]);
        p.drawRoundedRect(QRectF(-30, -50, 60, 44), 5, 5);
        p.restore();
    }
    p.setPen(QPen(pal.accent, 1.2));
    for (int i = 0; i < 2; ++i)
        p.drawLine(QPointF(104, 24 + i * 7), QPointF(136, 24 + i * 7));
    p.setPen(QPen(pal.accentDark, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (signUp) {
        p.setBrush(Qt::white);
        p.setPen(QPen(pal.accentDark, 1.4));
        p.drawRect(QRectF(110, 34, 20, 13));
        // The flap runs from one upper corner of the envelope down to (120, 42) and up to the
        // other, so it has to move with the rectangle above.
        QPolygonF flap;
        flap << QPointF(110, 34) << QPointF(120, 42) << QPointF(130, 34);
        p.drawPolyline(flap);
    } else {
        QPolygonF tick;
        tick << QPointF(112, 40) << QPointF(118, 46) << QPointF(129, 34);
        p.drawPolyline(tick);
    }
    // Two small dots either side, for balance.
    p.setPen(Qt::NoPen);
    p.setBrush(pal.accent);
    // The dots are placed in pairs about x 120, the middle of the picture: 50 pixels away for the
    // larger and 64 for the smaller.
    p.drawEllipse(QPointF(70, 44), 3, 3);
    p.drawEllipse(QPointF(170, 44), 3, 3);
    p.setBrush(pal.accentLight.darker(110));
    p.drawEllipse(QPointF(56, 50), 2, 2);
    p.drawEllipse(QPointF(184, 50), 2, 2);
    p.end();
    save(img, path);
}

// Draws the pictures of the login and sign-up sheets. The indexes of both lists are the kind and
// state that accountButton() expects, so k = 2 and s = 1 writes register_button_h.png.
void accountPictures(const QString &dir, const Palette &pal)
{
    const char *kinds[] = {"login_button", "visitor_button", "register_button"};
    const char *states[] = {"", "_h", "_d"};
    for (int k = 0; k < 3; ++k)
        for (int s = 0; s < 3; ++s)
            accountButton(dir + "/" + kinds[k] + states[s] + ".png", k, s, pal);
    // The login glyph is white because its button is filled with the accent colour; the other two
    // go on light buttons and need a dark ink.
    accountGlyph(dir + "/login_icon.png", 0, Qt::white);
    accountGlyph(dir + "/visitor_icon.png", 1, pal.accentDark);
    accountGlyph(dir + "/register_icon.png", 2, pal.accentDark);
    accountPhoto(dir + "/login_photo.png", false, pal);
    accountPhoto(dir + "/register_photo.png", true, pal);
}

// Draws one skin's pictures into its folder. With full false it stops after the common set, as
// main() asks for "blue"; a picture that both skins must have therefore belongs above the early
// return.
void skinPictures(const QString &dir, const Palette &pal, bool full)
{
    homePictures(dir, pal);
    accountPictures(dir, pal);
    titleButtons(dir, pal);
    menuButtonIcon(dir + "/title_menu.png", pal);
    notesIcon(dir + "/notes.png", pal);
    cloudIcon(dir + "/cloud.png", pal);
    smallArrow(dir + "/combo_arrow.png", 0, pal.ink);
    smallArrow(dir + "/back_arrow.png", 1, pal.accentDark);
    smallArrow(dir + "/kbase_drop.png", 0, pal.accentDark);
    checkMark(dir + "/check_on.png", true, pal);
    checkMark(dir + "/check_off.png", false, pal);
    appDefaultIcon(dir + "/app_default_icon.png", pal);
    finishFlag(dir + "/finish_learn.png", pal, false);
    finishFlag(dir + "/finish_learn_h.png", pal, true);
    trophy(dir + "/learn_finished.png", pal);
    panelPictures(dir, pal);
    bookListIcons(dir, pal);
    if (!full)
        return;
    arrowCursor(dir + "/arrow_left.png", true, pal);
    arrowCursor(dir + "/arrow_right.png", false, pal);
    coffeeIcon(dir + "/coffee.png", pal);
    avatar(dir + "/male_50.png", 1, pal);
    avatar(dir + "/female_50.png", 2, pal);
    avatar(dir + "/unknown_50.png", 0, pal);
    bulbIcon(dir + "/mnemonics.png", pal);
    pictureIcon(dir + "/illustration.png", pal);
    bookBadge(dir + "/book_learned.png", false, pal);
    bookBadge(dir + "/book_finished.png", true, pal);
    // The order gives the kind for bookType(); the last name, at index 4, reaches its default
    // case.
    const char *types[] = {"normal", "has_chapter", "collection", "chapter", "other"};
    for (int i = 0; i < 5; ++i)
        bookType(dir + "/booktype_" + types[i] + ".png", i, pal);
    const struct
    {
        const char *name;
        QColor colour;
    } ranks[] = {{"rank_ignore", QColor("#9c9a94")},
                 {"rank_learning", QColor("#e39a2b")},
                 {"rank_almost", QColor("#c9b43a")},
                 {"rank_finished", QColor("#6bb36a")},
                 {"rank_known", QColor("#3f86c9")}};
    // Each rank gets a pale box and, with the suffix _c, a ticked one in its full colour. The
    // colours are listed here rather than in the palette.
    for (const auto &r : ranks) {
        rankIcon(dir + "/" + r.name + ".png", r.colour, false);
        rankIcon(dir + "/" + r.name + "_c.png", r.colour, true);
    }
    // folder serves as a number for the loop and as a yes or no for appCell(). In the file names
    // _c stands for the finished form and _h for the selected one, so app_bg_c_h.png is a plain
    // cell with both.
    for (int folder = 0; folder < 2; ++folder) {
        const QString base = folder ? "app_floder" : "app_bg";
        appCell(dir + "/" + base + ".png", folder, false, false, pal);
        appCell(dir + "/" + base + "_h.png", folder, false, true, pal);
        appCell(dir + "/" + base + "_c.png", folder, true, false, pal);
        appCell(dir + "/" + base + "_c_h.png", folder, true, true, pal);
    }
    closeEntry(dir + "/entry_close.png", false, pal);
    closeEntry(dir + "/entry_close_h.png", true, pal);
}

} // namespace

// Draws everything in one run and reports through the exit code: 2 for missing arguments, 1 when
// at least one picture could not be written, 0 otherwise.
int main(int argc, char **argv)
{
    // This has to be set before the application object is built, because Qt chooses its platform
    // plugin there. The offscreen plugin lets the program run on a build machine without a
    // display, while text drawing still has the application object it needs.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: skinart <skin root> <frames folder>\n");
        return 2;
    }
    const QString root = args.at(1);
    const QString frames = args.at(2);
    messageIcons(root);
    // "default" gets the full set of pictures and "blue" the common set. Likewise only the default
    // palette gets the frames of the swinging bell below.
    skinPictures(root + "/default", kDefault, true);
    skinPictures(root + "/blue", kBlue, false);
    syncFrames(frames + "/default_sync", kDefault);
    loadingFrames(frames + "/default_imageloading", kDefault);
    remindFrames(frames + "/default_remind", kDefault);
    syncFrames(frames + "/blue_sync", kBlue);
    loadingFrames(frames + "/blue_imageloading", kBlue);
    return g_ok ? 0 : 1;
}
