/*
 * Makes pictures and sounds in memory and returns each as the bytes of an image or WAV file. The
 * picture functions paint on a QImage and finish by passing it to encode; two of them take colours
 * and outlines by name from colourByName and drawShape, while the check code is drawn stroke by
 * stroke from a segment table. Speech comes from running espeak-ng as a child process, with the
 * computed tone as the fallback. Nothing but constant tables is kept between calls, and a speech
 * call blocks its caller while the child runs.
 */
#include "vesyncmedia.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtEndian>

#include <cmath>

namespace {

// A name missing from the table gives gray and no error, so a colour added to colourNames needs an
// entry here as well.
QColor colourByName(const QString &name)
{
    static const QMap<QString, QColor> colours = {
        {QStringLiteral("red"), QColor(220, 40, 40)},
        {QStringLiteral("green"), QColor(40, 170, 60)},
        {QStringLiteral("blue"), QColor(40, 80, 220)},
        {QStringLiteral("yellow"), QColor(240, 210, 30)},
        {QStringLiteral("purple"), QColor(140, 50, 170)},
        {QStringLiteral("orange"), QColor(245, 140, 20)},
    };
    return colours.value(name, QColor(Qt::gray));
}

QByteArray encode(const QImage &image, bool preferJpeg)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The writers are looked up at run time because Qt's JPEG support is a plugin that may be
    // absent; a caller that prefers JPEG can therefore get PNG bytes.
    if (preferJpeg && QImageWriter::supportedImageFormats().contains("jpg"))
        image.save(&buffer, "JPG", 90);
    else
        image.save(&buffer, "PNG");
    return bytes;
}

// Fits the shape into r with the pen and brush the caller has set. A name that matches no branch
// comes out as a heart.
void drawShape(QPainter &p, const QString &shape, const QRectF &r)
{
    if (shape == QLatin1String("circle")) {
        p.drawEllipse(r);
    } else if (shape == QLatin1String("square")) {
        p.drawRect(r);
    } else if (shape == QLatin1String("triangle")) {
        QPolygonF poly;
        poly << QPointF(r.center().x(), r.top()) << r.bottomRight() << r.bottomLeft();
        p.drawPolygon(poly);
    } else if (shape == QLatin1String("star")) {
        QPolygonF poly;
        for (int i = 0; i < 10; ++i) {
            // Even points lie on the outer radius and odd ones at 0.4 of it, 36 degrees apart from
            // the top: a width of 160 gives radii 80 and 32. The sine is subtracted below because
            // y grows downwards.
            const double radius = (i % 2 ? 0.4 : 1.0) * r.width() / 2;
            const double angle = M_PI / 2 + i * M_PI / 5;
            poly << QPointF(r.center().x() + radius * std::cos(angle),
                            r.center().y() - radius * std::sin(angle));
        }
        p.drawPolygon(poly);
    } else if (shape == QLatin1String("diamond")) {
        QPolygonF poly;
        poly << QPointF(r.center().x(), r.top()) << QPointF(r.right(), r.center().y())
             << QPointF(r.center().x(), r.bottom()) << QPointF(r.left(), r.center().y());
        p.drawPolygon(poly);
    } else { // heart
        QPainterPath path;
        const double w = r.width(), h = r.height();
        path.moveTo(r.left() + w / 2, r.top() + h * 0.3);
        path.cubicTo(r.left() + w / 2, r.top(), r.left(), r.top(), r.left(), r.top() + h * 0.3);
        path.cubicTo(r.left(), r.top() + h * 0.6, r.left() + w / 2, r.top() + h * 0.8,
                     r.left() + w / 2, r.bottom());
        path.cubicTo(r.left() + w / 2, r.top() + h * 0.8, r.right(), r.top() + h * 0.6, r.right(),
                     r.top() + h * 0.3);
        path.cubicTo(r.right(), r.top(), r.left() + w / 2, r.top(), r.left() + w / 2,
                     r.top() + h * 0.3);
        p.drawPath(path);
    }
}

// Segments a to g of a seven-segment digit.
const char *const kSegments[10] = {"abcdef", "bc",     "abdeg", "abcdg",   "bcfg",
                                   "acdfg",  "acdefg", "abc",   "abcdefg", "abcdfg"};

} // namespace

QStringList VeSyncMedia::shapeNames()
{
    return {QStringLiteral("circle"), QStringLiteral("square"),  QStringLiteral("triangle"),
            QStringLiteral("star"),   QStringLiteral("diamond"), QStringLiteral("heart")};
}

QStringList VeSyncMedia::colourNames()
{
    return {QStringLiteral("red"),    QStringLiteral("green"),  QStringLiteral("blue"),
            QStringLiteral("yellow"), QStringLiteral("purple"), QStringLiteral("orange")};
}

QByteArray VeSyncMedia::shapePicture(const QString &shape, const QString &colour, int variant)
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor(250, 250, 245));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 3));
    p.setBrush(colourByName(colour));
    // Variants 0, 1 and 2 give sizes 160, 130 and 100. Variant 0 stays centred, odd ones move 25
    // pixels right and later even ones 25 left, so 0 to 6 differ and 7 looks like 1 again.
    const double size = 160 - 30 * (variant % 3);
    const QRectF rect(160 - size / 2 + 25 * (variant % 2 ? 1 : -1) * (variant > 0), 120 - size / 2,
                      size, size);
    drawShape(p, shape, rect);
    p.end();
    return encode(image, true);
}

QByteArray VeSyncMedia::artwork(const QString &seed)
{
    // The hash serves as a stable source of picks: bytes 0 to 2 make the background, then three
    // each choose colour, size, shape and height. The uchar casts matter because a signed char
    // could make a remainder, and so a list index, negative.
    const QByteArray hash = QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Md5);
    // The size a catalogue cell shows an app's picture at (drawn on a 128 grid).
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(QColor(uchar(hash[0]), uchar(hash[1]), uchar(hash[2])).lighter(140));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(48.0 / 128.0, 48.0 / 128.0);
    p.setPen(Qt::NoPen);
    const QStringList shapes = shapeNames();
    const QStringList colours = colourNames();
    for (int i = 0; i < 3; ++i) {
        p.setBrush(colourByName(colours[uchar(hash[3 + i]) % colours.size()]));
        // Sizes run from 40 to 69 grid units; a byte of 200 gives 40 + 20 = 60, or 22.5 pixels
        // after scaling.
        const double s = 40 + uchar(hash[6 + i]) % 30;
        drawShape(p, shapes[uchar(hash[9 + i]) % shapes.size()],
                  QRectF(10 + i * 30, 10 + (uchar(hash[12 + i]) % 50), s, s));
    }
    p.end();
    return encode(image, false);
}

QByteArray VeSyncMedia::captchaPicture(const QString &code)
{
    QImage image(24 * code.size() + 16, 48, QImage::Format_RGB32);
    image.fill(QColor(235, 240, 250));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 50, 120), 3, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < code.size(); ++i) {
        // A character that is no digit has the value -1 and is skipped before it can index
        // kSegments; its cell stays blank because x follows i.
        const int digit = code[i].digitValue();
        if (digit < 0)
            continue;
        const double x = 10 + i * 24, y = 8, w = 14, h = 16;
        for (const char *s = kSegments[digit]; *s; ++s) {
            switch (*s) {
            case 'a':
                p.drawLine(QPointF(x, y), QPointF(x + w, y));
                break;
            case 'b':
                p.drawLine(QPointF(x + w, y), QPointF(x + w, y + h));
                break;
            case 'c':
                p.drawLine(QPointF(x + w, y + h), QPointF(x + w, y + 2 * h));
                break;
            case 'd':
                p.drawLine(QPointF(x, y + 2 * h), QPointF(x + w, y + 2 * h));
                break;
            case 'e':
                p.drawLine(QPointF(x, y + h), QPointF(x, y + 2 * h));
                break;
            case 'f':
                p.drawLine(QPointF(x, y), QPointF(x, y + h));
                break;
            case 'g':
                p.drawLine(QPointF(x, y + h), QPointF(x + w, y + h));
                break;
            }
        }
    }
    p.end();
    return encode(image, false);
}

QByteArray VeSyncMedia::tone()
{
    // 0.3 s of a 660 Hz sine at 8 kHz, 16-bit mono, in a WAV container.
    const int rate = 8000, samples = rate * 3 / 10;
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i) {
        // The volume rises over the first 400 samples (50 ms) and falls over the last 400, as a
        // sudden start or stop would click. Sample 200 plays at half strength.
        const double fade = qMin(1.0, qMin(i, samples - i) / 400.0);
        const qint16 v = qint16(9000 * fade * std::sin(2 * M_PI * 660 * i / rate));
        qToLittleEndian<qint16>(v, pcm.data() + 2 * i);
    }
    QByteArray wav;
    auto u32 = [&wav](quint32 v) {
        char b[4];
        qToLittleEndian<quint32>(v, b);
        wav.append(b, 4);
    };
    auto u16 = [&wav](quint16 v) {
        char b[2];
        qToLittleEndian<quint16>(v, b);
        wav.append(b, 2);
    };
    wav.append("RIFF");
    // The RIFF size leaves out the eight bytes up to its own end: 4800 bytes of samples give 4836
    // in a file of 4844.
    u32(36 + pcm.size());
    wav.append("WAVEfmt ");
    // The format block: its length, then PCM, one channel, sample rate, bytes per second, bytes
    // per sample and bits per sample. Readers go by position, so order and widths must hold.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav.append("data");
    u32(pcm.size());
    wav.append(pcm);
    return wav;
}

QByteArray VeSyncMedia::speech(const QString &text, const QString &language,
                               QByteArray *contentType)
{
    if (contentType)
        *contentType = "audio/wav";
    const QString espeak = QStandardPaths::findExecutable(QStringLiteral("espeak-ng"));
    // The form starts with a letter, so a matching language cannot be taken for an option; one
    // that does not match leaves espeak-ng on its default voice.
    static const QRegularExpression languageForm(
        QStringLiteral("^[A-Za-z]{2,3}(-[A-Za-z]{2,4})?$"));
    if (espeak.isEmpty() || text.trimmed().isEmpty())
        return tone();
    QStringList args{QStringLiteral("--stdout")};
    // Only a plain language tag reaches the command line; the text goes in on stdin.
    if (languageForm.match(language).hasMatch())
        args << QStringLiteral("-v") << language;
    QProcess process;
    process.start(espeak, args);
    if (!process.waitForStarted(5000))
        return tone();
    process.write(text.left(500).toUtf8());
    // End of input tells espeak-ng that the text is complete; without it the child would wait for
    // more until the timeout below.
    process.closeWriteChannel();
    if (!process.waitForFinished(15000) || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(1000);
        return tone();
    }
    const QByteArray audio = process.readAllStandardOutput();
    return audio.startsWith("RIFF") ? audio : tone();
}
