#pragma once

#include <QByteArray>
#include <QString>

// Media the stand-in server makes itself instead of shipping files: pictures
// of coloured shapes for picture krecords, book-app artwork, check-code
// pictures and the spoken sound of a text.
namespace VeSyncMedia {

// The shapes and colours a picture krecord may name ("red circle").
QStringList shapeNames();
QStringList colourNames();
// A JPEG (PNG when no JPEG writer is present) of the shape in the colour;
// variant changes size and placement so that several pictures of one krecord differ.
QByteArray shapePicture(const QString &shape, const QString &colour, int variant = 0);
// A square PNG made from a seed text: the artwork of a book app.
QByteArray artwork(const QString &seed);
// A PNG showing the digits of a check code, drawn as segments (no fonts needed).
QByteArray captchaPicture(const QString &code);
// Speech for a text: espeak-ng's WAV output when it is installed, else a short
// fixed tone. The content type is returned through contentType.
QByteArray speech(const QString &text, const QString &language, QByteArray *contentType);
// The short fixed tone (a WAV file).
QByteArray tone();

} // namespace VeSyncMedia
