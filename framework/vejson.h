#pragma once

#include <QByteArray>
#include <QJsonDocument>

// JSON text to a document, for every text that comes from outside (server
// replies, downloaded files, sync uploads, data files).
//
// Qt 5's parser keeps the last of the members that share a name in one object
// and drops the others, but never frees a dropped object or array: each such
// document leaks memory. parse() cuts the members Qt would drop out of the text
// before Qt reads it, so the document is the same and nothing is lost.
class VeJson
{
public:
    static QJsonDocument parse(const QByteArray &text, QJsonParseError *error = nullptr);

    // The text with every member whose name comes again later in the same
    // object removed; the text itself when there is none (or it is not JSON
    // enough to tell).
    static QByteArray withoutRepeatedNames(const QByteArray &text);
};
