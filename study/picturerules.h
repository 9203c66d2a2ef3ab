#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QVector>

// How the whole program reads a picture krecord's pictures: its picture list
// (the krecord's notes1 text), where each picture and its thumbnail lie in
// the book folders, and how a picture file is read. The picture widgets, the
// downloader and the thumbnail maker all go through these, so that a picture
// written by one is found by the others.
namespace PictureRules {

// One entry of a picture list: "3(640x480)" is picture 3 of 640 by 480
// pixels; without a readable size both parts are 0 and hasSize is false.
struct Entry
{
    int number = 0;
    int width = 0;
    int height = 0;
    bool hasSize = false;
};

enum Kind { Thumbnail = 0, Picture = 1 };

// Entries separated by ",", empty ones skipped; the number is the integer
// before the first "(" (0 when it is none); the size is the text between the
// first "(" and the last ")" when it splits at a lower-case "x" into exactly
// two parts (empty parts skipped).
QVector<Entry> parseList(const QString &text);
QVector<int> numbers(const QString &text);

// The one test a book id or krecord object id passes before it becomes part
// of a path or a download request.
bool isObjectId(const QString &id);
// Both ids in the object-id form; otherwise logs the pair once and is false.
bool acceptIds(const QString &bookId, const QString &objectId);

// "/<book id>[/micro_s]/<object id>_<number>.jpg" for kind 0 (thumbnail) and
// 1 (picture); empty for any other kind and for ids that are no object ids.
QString relativePath(const QString &bookId, const QString &objectId, int number, int kind);
// The file in the first book folder (in search order) that holds it; empty
// when none does.
QString readPath(const QString &bookId, const QString &objectId, int number, int kind);
// Where the file is to be written: the write book folder + the relative path.
QString writePath(const QString &bookId, const QString &objectId, int number, int kind);

// Reads a picture file with the format guessed from the file, else with the
// first supported format that reads it; a null image when none does. Safe on
// any thread.
QImage loadImage(const QString &path);
// The same as a pixmap (GUI thread only).
QPixmap loadPixmap(const QString &path);

} // namespace PictureRules
