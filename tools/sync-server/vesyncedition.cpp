/*
 * Turns an edition folder into in-memory tables, voice entries and downloadable files. The loader
 * goes through edition.json in a fixed order: creation time first, then accounts, authors and
 * kbases, then the books, then the rows that refer to books, and the archives last. References
 * between objects are computed, not looked up: an id is derived from a kind and a key, so two
 * places that name the same key agree by themselves. Loading a book fills the per-book maps and
 * the voices, and the archive step packs those maps into the path-keyed file table that requests
 * are answered from.
 */
#include "vesyncedition.h"

#include "vejson.h"
#include "vesyncmedia.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

#include <quazip.h>
#include <quazipfile.h>

namespace {

// Eight digits hold the whole quint32 range, so the zero padding gives a fixed width: 1704067200
// becomes 65920080, and 1 becomes 00000001. objectId relies on that width.
QString hexTime(quint32 t)
{
    return QStringLiteral("%1").arg(t, 8, 16, QLatin1Char('0'));
}

// A value that is neither an array nor an object comes out as an empty object, because toObject
// falls back to one.
QByteArray json(const QJsonValue &value)
{
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// Packs name and content pairs, in list order, into a zip held in memory. An archive or entry that
// cannot be opened gives an empty array; an empty list still gives a zip, one without entries.
QByteArray zip(const QList<QPair<QString, QByteArray>> &entries)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip archive(&buffer);
    if (!archive.open(QuaZip::mdCreate))
        return QByteArray();
    for (const auto &entry : entries) {
        QuaZipFile file(&archive);
        QuaZipNewInfo info(entry.first);
        // A fixed time keeps the archive, and so its MD5, the same on every start.
        info.dateTime = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
        if (!file.open(QIODevice::WriteOnly, info))
            return QByteArray();
        file.write(entry.second);
        // QuaZip writes one entry at a time, so this one has to be closed before the next turn
        // opens another on the same archive.
        file.close();
    }
    // Closing writes the zip's central directory into the buffer. Returning the bytes before this
    // would hand out an archive that readers cannot open.
    archive.close();
    return bytes;
}

QByteArray md5Hex(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

// Copies the keys of a source object that are plain columns, leaving out the
// source-only keys.
QJsonObject columnsOf(const QJsonObject &source, const QStringList &skip)
{
    QJsonObject result;
    for (auto it = source.begin(); it != source.end(); ++it) {
        if (!skip.contains(it.key()))
            result.insert(it.key(), it.value());
    }
    return result;
}

} // namespace

// Wraps a time in seconds as an object with a sec member. loadBook uses this form for a book's ts,
// while the other rows carry ts as a plain number.
QJsonObject VeSyncEdition::dateValue(qint64 seconds)
{
    return QJsonObject{{QStringLiteral("sec"), seconds}};
}

QJsonObject VeSyncEdition::idValue(const QString &id)
{
    return QJsonObject{{QStringLiteral("$id"), id}};
}

// Always returns false, so a caller can report and leave in one statement. The error pointer may
// be null, and the message is then dropped.
bool VeSyncEdition::fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// Joins 8 hex digits of time and the first 16 of the seed's MD5, which makes 24 lower-case digits.
// That is the form idOf recognises, so an id made here passes through idOf unchanged.
QString VeSyncEdition::objectId(quint32 created, const QString &seed)
{
    const QByteArray hash = QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Md5);
    return hexTime(created) + QString::fromLatin1(hash.toHex().left(16));
}

// Accepts either a readable key or a finished id. The kind is part of the seed, so the key "basic"
// gives different ids as a book and as a kbase. An empty, absent or non-string value gives an
// empty id. The result depends on m_created, which must be set before the first call.
QString VeSyncEdition::idOf(const QString &kind, const QJsonValue &value) const
{
    const QString key = value.toString();
    if (key.isEmpty())
        return QString();
    // Only lower-case digits count as a finished id; the same 24 digits in upper case are hashed
    // like an ordinary key.
    static const QRegularExpression idForm(QStringLiteral("^[0-9a-f]{24}$"));
    if (idForm.match(key).hasMatch())
        return key;
    return objectId(m_created, kind + QLatin1Char(':') + key);
}

// Groups books by the number in the last six hex digits of their id, a thousand to a folder. An id
// ending in 0009c4 has n = 2500, so a = 2000 and the folder is download/sync/2001_3001/.
QString VeSyncEdition::bookFolder(const QString &bookId)
{
    bool ok = false;
    qint64 n = bookId.right(6).toLongLong(&ok, 16);
    // right(6) returns a shorter id whole, so the length is tested as well as the conversion. Such
    // ids, and those whose tail is not hex, all go to the folder 1_1001.
    if (!ok || bookId.size() < 6)
        n = 0;
    const qint64 a = n - n % 1000;
    return QStringLiteral("download/sync/%1_%2/").arg(a + 1).arg(a + 1001);
}

// A run of listed characters becomes a single underscore, also at the ends: "Don't stop!" gives
// don_t_stop_. The slash is in the set, so a text cannot add a folder level to the voice path.
// Text made only of punctuation gives "_", not an empty name.
QString VeSyncEdition::voiceName(const QString &text)
{
    static const QRegularExpression runs(QStringLiteral("[ \\-,.?!:;'\"`()\\[\\]{}*/]+"));
    QString name = text;
    name.replace(runs, QStringLiteral("_"));
    return name.toLower();
}

// For the name "run" the English form ends in voice/r/run.mp3 and the other in voice/run.mp3. An
// empty name has no path.
QString VeSyncEdition::voicePath(const QString &kbaseId, const QString &name, bool englishForm)
{
    if (name.isEmpty())
        return QString();
    if (englishForm)
        return QStringLiteral("books/voices/%1/voice/%2/%3.mp3").arg(kbaseId, name.left(1), name);
    // Both values go in through one arg call, which fills the markers in a single pass. The
    // percent signs of an encoded name, as in f%C3%BCr, are therefore not taken for markers.
    return QStringLiteral("books/voices/%1/voice/%2.mp3")
        .arg(kbaseId, QString::fromLatin1(QUrl::toPercentEncoding(name)));
}

// Walks the text once, with quoted telling whether commas and line ends are data, and any telling
// whether the current row has begun. The line a,"b ""c"", d" gives two fields: a, and b "c", d.
// Rows may differ in length, since nothing is padded here.
QList<QStringList> VeSyncEdition::parseCsv(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false, any = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside quotes stands for one quote character; the extra step
                // keeps its second half from ending the field.
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            // Marks the row as begun even if the quotes turn out to hold nothing, so a line with
            // just "" yields one empty field instead of being skipped as blank.
            any = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
            any = true;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            // Blank lines add no row. After a trailing comma any is still true, so "a," gives two
            // fields, the second one empty.
            if (any || !field.isEmpty()) {
                row << field;
                rows << row;
            }
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    // Stores the last row when the text does not end with a line break. An unclosed quote also
    // ends up here, with the rest of the text in its field.
    if (any || !field.isEmpty()) {
        row << field;
        rows << row;
    }
    return rows;
}

// Leaves out the block of an empty part, so no mnemonic and no examples give an empty string. The
// texts are escaped, which means markup in the CSV shows up as text.
QString VeSyncEdition::notesHtml(const QString &mnemonic, const QStringList &examples)
{
    QString html;
    if (!mnemonic.isEmpty())
        html += QStringLiteral("<div id=\"notes_mmethod\"><p>Memory aid<br>%1</p></div>")
                    .arg(mnemonic.toHtmlEscaped());
    if (!examples.isEmpty()) {
        html += QStringLiteral("<div id=\"notes_samples\"><p>Examples</p><ul>");
        for (const QString &e : examples)
            html +=
                QStringLiteral("<li><p>%1</p><p>velmora.example</p></li>").arg(e.toHtmlEscaped());
        html += QStringLiteral("</ul></div>");
    }
    return html;
}

// An unknown kbase gives an empty string, because the map then returns an empty object.
QString VeSyncEdition::languageOf(const QString &kbaseId) const
{
    return m_kbaseById.value(kbaseId).value(QStringLiteral("lang_code")).toString();
}

// The pointer leads into m_files, so the edition keeps ownership and the pointer must not be used
// after the edition is gone.
const VeSyncFile *VeSyncEdition::file(const QString &path) const
{
    auto it = m_files.constFind(path);
    return it == m_files.constEnd() ? nullptr : &it.value();
}

// Looks up the percent-decoded path, the form loadBook stores. The two outputs must not be null;
// they are written only when the path is found and keep their old values otherwise.
bool VeSyncEdition::voice(const QString &path, QString *text, QString *language) const
{
    auto it = m_voices.constFind(path);
    if (it == m_voices.constEnd())
        return false;
    *text = it->first;
    *language = it->second;
    return true;
}

// Expects an edition object that has not been loaded yet, since the lists are appended to without
// being cleared. Returns false with a message when edition.json or a book's source cannot be used,
// and the members filled up to that point stay filled.
bool VeSyncEdition::load(const QString &folder, QString *error)
{
    m_folder = folder;
    QFile source(QDir(folder).filePath(QStringLiteral("edition.json")));
    if (!source.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("cannot read %1").arg(source.fileName()));
    QJsonParseError parseError;
    const QJsonObject e = VeJson::parse(source.readAll(), &parseError).object();
    if (parseError.error != QJsonParseError::NoError)
        return fail(error,
                    QStringLiteral("%1: %2").arg(source.fileName(), parseError.errorString()));

    m_appKey = e.value(QStringLiteral("app_key")).toString();
    m_clientId = e.value(QStringLiteral("client_id")).toInt();
    m_name = e.value(QStringLiteral("name")).toString();
    const QDateTime created =
        QDateTime::fromString(e.value(QStringLiteral("created")).toString(), Qt::ISODate);
    // This has to come before the first idOf call, because the time is the front part of derived
    // ids. Changing created in the edition therefore changes all of them. The fallback is a
    // constant, not the current time, so that ids stay the same from one start to the next.
    m_created = created.isValid() ? quint32(created.toSecsSinceEpoch()) : 1704067200u;
    // toInt gives 0 for an absent or non-numeric client_id, so the one test covers those as well
    // as negative values.
    if (m_appKey.isEmpty() || m_clientId <= 0)
        return fail(error, QStringLiteral("edition.json needs app_key and a positive client_id"));
    const qint64 ts = m_created;

    for (const QJsonValue &v : e.value(QStringLiteral("accounts")).toArray()) {
        const QJsonObject a = v.toObject();
        m_accounts.append({a.value(QStringLiteral("email")).toString(),
                           a.value(QStringLiteral("password")).toString(),
                           a.value(QStringLiteral("username")).toString(),
                           a.value(QStringLiteral("mems")).toInt(),
                           idOf(QStringLiteral("book"), a[QStringLiteral("current_book")])});
    }

    // Authors and kbases are read before the books, because loadBook takes their rows from
    // m_authorById and m_kbaseById.
    QJsonArray authors;
    for (const QJsonValue &v : e.value(QStringLiteral("authors")).toArray()) {
        QJsonObject a = columnsOf(v.toObject(), {QStringLiteral("key")});
        a.insert(QStringLiteral("_id"), idOf(QStringLiteral("author"), v[QStringLiteral("key")]));
        // The book lists show an author by the nick.
        if (a.value(QStringLiteral("nick")).toString().isEmpty())
            a.insert(QStringLiteral("nick"), a.value(QStringLiteral("name")));
        a.insert(QStringLiteral("ts"), ts);
        m_authorById.insert(a.value(QStringLiteral("_id")).toString(), a);
        authors.append(a);
    }

    for (const QJsonValue &v : e.value(QStringLiteral("kbases")).toArray()) {
        const QJsonObject s = v.toObject();
        QJsonObject k = columnsOf(s, {QStringLiteral("key"), QStringLiteral("dict_book")});
        const QString id = idOf(QStringLiteral("kbase"), s[QStringLiteral("key")]);
        k.insert(QStringLiteral("_id"), id);
        k.insert(QStringLiteral("dict_bkid"),
                 idOf(QStringLiteral("book"), s[QStringLiteral("dict_book")]));
        if (!k.contains(QStringLiteral("ts")))
            k.insert(QStringLiteral("ts"), ts);
        m_kbaseById.insert(id, k);
        m_kbases.append(k);
        // The first kbase that matches wins, and later matches do not replace it. loadBook
        // compares against this id to choose the voice path form, so it must be settled before the
        // books are read.
        if (m_englishKbase.isEmpty() &&
            k.value(QStringLiteral("lang_code")).toString() == QLatin1String("en") &&
            k.value(QStringLiteral("pronounced")).toInt() == 1)
            m_englishKbase = id;
    }

    for (const QJsonValue &v : e.value(QStringLiteral("hardranks")).toArray()) {
        QJsonObject h = columnsOf(v.toObject(), {QStringLiteral("key")});
        h.insert(QStringLiteral("_id"), idOf(QStringLiteral("hardrank"), v[QStringLiteral("key")]));
        if (!h.contains(QStringLiteral("ts")))
            h.insert(QStringLiteral("ts"), ts);
        m_hardranks.append(h);
    }

    // Dictionary books come first, so that their entries are the references
    // that the copies of a word in the course books point at; the book list
    // keeps the edition's order.
    const QJsonArray books = e.value(QStringLiteral("books")).toArray();
    // Collects ids instead of keys, so a kbase may name its dictionary by key or by finished id
    // and still match the book.
    QSet<QString> dictionaries;
    for (const QJsonValue &k : qAsConst(m_kbases))
        dictionaries.insert(k[QStringLiteral("dict_bkid")].toString());
    for (const bool dictionaryPass : {true, false}) {
        // The position i + 1 is passed on, not the loading order. If the course book stands first
        // and its dictionary second, the dictionary is loaded first but keeps order 2.
        for (int i = 0; i < books.size(); ++i) {
            const QJsonObject b = books[i].toObject();
            const bool dictionary =
                dictionaries.contains(idOf(QStringLiteral("book"), b[QStringLiteral("key")]));
            if (dictionary == dictionaryPass && !loadBook(b, i + 1, error))
                return false;
        }
    }
    // m_bookElements is a QMap keyed by position, so going through it restores the edition's order
    // after the two passes.
    for (const QJsonObject &element : qAsConst(m_bookElements))
        m_bookList.append(element);

    for (const QJsonValue &v : e.value(QStringLiteral("estvocabbooks")).toArray()) {
        const QJsonObject s = v.toObject();
        QJsonObject row;
        const QString kbid = idOf(QStringLiteral("kbase"), s[QStringLiteral("kbase")]);
        // The seed holds the resolved kbase id, so a kbase has one row id whether the edition
        // names it by key or by id.
        row.insert(QStringLiteral("_id"), objectId(m_created, QStringLiteral("estvocab:") + kbid));
        // The client finds the row to overwrite by the kbase's object id.
        row.insert(QStringLiteral("kbid"), idValue(kbid));
        const QJsonArray list = s.value(QStringLiteral("books")).toArray();
        // The row always gets four columns. Reading past the end of the list gives an undefined
        // value, which idOf turns into an empty id: with two books listed, book3_id and book4_id
        // are empty.
        for (int i = 0; i < 4; ++i)
            row.insert(QStringLiteral("book%1_id").arg(i + 1),
                       idOf(QStringLiteral("book"), list.at(i)));
        row.insert(QStringLiteral("ts"),
                   s.contains(QStringLiteral("ts")) ? s[QStringLiteral("ts")] : QJsonValue(ts));
        m_estvocabbooks.append(row);
    }

    for (const QJsonValue &v : e.value(QStringLiteral("apps")).toArray()) {
        const QJsonObject s = v.toObject();
        QJsonObject app = columnsOf(
            s, {QStringLiteral("key"), QStringLiteral("books"), QStringLiteral("children")});
        app.insert(QStringLiteral("_id"), idOf(QStringLiteral("app"), s[QStringLiteral("key")]));
        // The ids are computed from the keys alone, so an app may name a child that stands later
        // in the list. Nothing here tests that the named books or children exist.
        QJsonArray bookIds, children;
        for (const QJsonValue &b : s.value(QStringLiteral("books")).toArray())
            bookIds.append(idOf(QStringLiteral("book"), b));
        for (const QJsonValue &c : s.value(QStringLiteral("children")).toArray())
            children.append(idOf(QStringLiteral("app"), c));
        app.insert(QStringLiteral("books"), bookIds);
        app.insert(QStringLiteral("children"), children);
        if (!app.contains(QStringLiteral("ts")))
            app.insert(QStringLiteral("ts"), ts);
        m_apps.append(app);
    }

    const QJsonObject vs = e.value(QStringLiteral("velmora")).toObject();
    m_velmora.insert(QStringLiteral("_id"),
                     objectId(m_created, QStringLiteral("velmora:") + m_appKey));
    m_velmora.insert(QStringLiteral("ve_id"), m_clientId);
    m_velmora.insert(QStringLiteral("name"), vs.value(QStringLiteral("name")).toString(m_name));
    m_velmora.insert(QStringLiteral("app_key"), m_appKey);
    m_velmora.insert(QStringLiteral("kbid"),
                     idOf(QStringLiteral("kbase"), vs[QStringLiteral("kbase")]));
    m_velmora.insert(QStringLiteral("bkid"),
                     idOf(QStringLiteral("book"), vs[QStringLiteral("book")]));
    m_velmora.insert(QStringLiteral("bookapp_id"),
                     idOf(QStringLiteral("app"), vs[QStringLiteral("bookapp")]));
    m_velmora.insert(QStringLiteral("version"), vs.value(QStringLiteral("version")).toInt(1));

    // The tables go in by value, so this must follow the loops that fill them; a row appended
    // afterwards would not show up in m_baseData. The single velmora row is wrapped in an array to
    // have the shape of the other tables.
    m_baseData.insert(QStringLiteral("velmora"), QJsonArray{m_velmora});
    m_baseData.insert(QStringLiteral("kbases"), m_kbases);
    m_baseData.insert(QStringLiteral("authors"), authors);
    m_baseData.insert(QStringLiteral("hardranks"), m_hardranks);
    m_baseData.insert(QStringLiteral("estvocabbooks"), m_estvocabbooks);
    // These two tables are passed on exactly as written, with no ids derived, and the entry is
    // left out when the edition does not have it.
    for (const QString &table : {QStringLiteral("groups"), QStringLiteral("vip_indexes")}) {
        if (e.contains(table))
            m_baseData.insert(table, e.value(table));
    }

    const QJsonObject changes = e.value(QStringLiteral("changes")).toObject();
    m_changes = changes;
    // Must stay last, since it packs the book list, apps, krecords and changes gathered above.
    buildArchives();
    return true;
}

// Reads one book's items, turns them into krecords with their voices and pictures, and stores its
// list element under order. The kbases and authors must be loaded already, and dictionary books
// must come before the others for the references in m_refIds to point at them.
bool VeSyncEdition::loadBook(const QJsonObject &s, int order, QString *error)
{
    const QString bookId = idOf(QStringLiteral("book"), s[QStringLiteral("key")]);
    const QString kbid = idOf(QStringLiteral("kbase"), s[QStringLiteral("kbase")]);
    if (bookId.isEmpty() || !m_kbaseById.contains(kbid))
        return fail(error, QStringLiteral("book %1 needs a key and a known kbase")
                               .arg(s.value(QStringLiteral("key")).toString()));
    const QString kind = s.value(QStringLiteral("kind")).toString(QStringLiteral("generic"));
    const int qtype =
        s.value(QStringLiteral("qtype")).toInt(kind == QLatin1String("pictures") ? 1 : 0);
    const QString tag = s.value(QStringLiteral("tag")).toString();
    const bool english = kbid == m_englishKbase;
    // With pronounced equal to 2 the voice speaks the answer; with other values it speaks the
    // question.
    const bool voiceAnswer =
        m_kbaseById.value(kbid).value(QStringLiteral("pronounced")).toInt() == 2;
    const QString lang = languageOf(kbid);

    // Each entry: question, answer, notes, notes1, pictures (shape, colour).
    struct Item
    {
        QString question, answer, notes, notes1, shape, colour;
        int pictures = 0;
    };
    QStringList bookText;
    // Appends the usable rows of one CSV file to items, so several files can be read into the same
    // list. Columns are found by their header name, which lets their order vary.
    auto readCsv = [&](const QString &name, QList<Item> *items) {
        QFile csv(QDir(m_folder).filePath(name));
        if (!csv.open(QIODevice::ReadOnly))
            return fail(error, QStringLiteral("cannot read %1").arg(csv.fileName()));
        const QList<QStringList> rows = parseCsv(QString::fromUtf8(csv.readAll()));
        // Only a file without any row is refused. One with just a header passes and adds no items.
        if (rows.isEmpty())
            return fail(error, QStringLiteral("%1 is empty").arg(csv.fileName()));
        const QStringList header = rows.first();
        for (int r = 1; r < rows.size(); ++r) {
            QMap<QString, QString> f;
            // A row shorter than the header gives empty strings for the missing cells, and cells
            // beyond the header are ignored.
            for (int c = 0; c < header.size(); ++c)
                f.insert(header[c].trimmed(), rows[r].value(c).trimmed());
            // A book with a tag takes just the rows that carry it, so several books can share one
            // CSV. The parts are compared whole and untrimmed: tag b matches "a;b" but not "a; b".
            if (!tag.isEmpty() &&
                !f.value(QStringLiteral("tags")).split(QLatin1Char(';')).contains(tag))
                continue;
            Item it;
            if (kind == QLatin1String("vocabulary")) {
                it.question = f.value(QStringLiteral("word"));
                it.answer = f.value(QStringLiteral("meaning"));
                it.notes1 = f.value(QStringLiteral("phonetic"));
                QStringList examples;
                for (const QString &x : f.value(QStringLiteral("example")).split(QLatin1Char('|')))
                    if (!x.trimmed().isEmpty())
                        examples << x.trimmed();
                it.notes = notesHtml(f.value(QStringLiteral("mnemonic")), examples);
            } else if (kind == QLatin1String("recitation")) {
                it.question = f.value(QStringLiteral("prompt"));
                it.answer = f.value(QStringLiteral("text"));
                // The update source is read by the same lambda, so its lines join the book text
                // too, after those of the main source.
                bookText << it.answer;
            } else {
                it.question = f.value(QStringLiteral("question"));
                it.answer = f.value(QStringLiteral("answer"));
                it.notes = f.value(QStringLiteral("notes"));
                it.notes1 = f.value(QStringLiteral("notes1"));
            }
            if (!it.question.isEmpty() || !it.answer.isEmpty())
                *items << it;
        }
        return true;
    };

    QList<Item> items;
    if (kind == QLatin1String("pictures")) {
        const int count = s.value(QStringLiteral("count")).toInt(36);
        const QStringList shapes = VeSyncMedia::shapeNames(), colours = VeSyncMedia::colourNames();
        // The count is capped at the number of shape and colour pairs, so no pair repeats and the
        // indexes stay in range. All colours of one shape come before the next shape: with 6
        // colours, i = 8 gives shape index 1 and colour index 2.
        for (int i = 0; i < count && i < shapes.size() * colours.size(); ++i) {
            Item it;
            it.shape = shapes[i / colours.size()];
            it.colour = colours[i % colours.size()];
            it.question = QStringLiteral("What is in the picture?");
            it.answer = it.colour + QLatin1Char(' ') + it.shape;
            it.pictures = 2;
            // Names the answer once for each of the two pictures; for "red circle" it reads 1(red
            // circle),2(red circle). The numbers match the _1 and _2 in the picture file names, so
            // keep this in step with it.pictures.
            it.notes1 = QStringLiteral("1(%1),2(%1)").arg(it.answer);
            it.notes = notesHtml(QStringLiteral("A %1 %2.").arg(it.colour, it.shape), {});
            items << it;
        }
    } else {
        // One source file, or a list of them read one after the other.
        const QJsonValue source = s.value(QStringLiteral("source"));
        QStringList files;
        // An empty array reads no file and leaves the book without items, whereas a name that
        // cannot be opened makes the load fail.
        if (source.isArray()) {
            for (const QJsonValue &f : source.toArray())
                files << f.toString();
        } else {
            files << source.toString();
        }
        for (const QString &file : qAsConst(files)) {
            if (!readCsv(file, &items))
                return false;
        }
    }
    // Krecords added after the book was first published come in the update archive.
    QList<Item> updates;
    const QString updateSource = s.value(QStringLiteral("update_source")).toString();
    if (!updateSource.isEmpty() && !readCsv(updateSource, &updates))
        return false;

    // Uses UTC, so the folder name does not shift with the machine's time zone; the time
    // 1704067200 gives 240101.
    const QString dateFolder =
        QDateTime::fromSecsSinceEpoch(m_created, Qt::UTC).toString(QStringLiteral("yyMMdd"));
    // Builds the krecords of one list and, along the way, fills m_refIds, m_voices and the picture
    // entries of m_files. first is the number of krecords already placed before this list.
    auto makeKrecords = [&](const QList<Item> &list, int first, const QString &seed, qint64 ts,
                            QList<QPair<QString, QByteArray>> *attachments) {
        QJsonArray krecords;
        for (int i = 0; i < list.size(); ++i) {
            const Item &it = list[i];
            // The index is in the seed, so a question that occurs twice in a book still gets two
            // ids. It also means that a row inserted in the middle of a CSV changes the ids of the
            // rows after it. The question is filled in last, so that a percent sign in it is not
            // taken for a marker.
            const QString krid = objectId(
                m_created, QStringLiteral("%1:%2:%3:%4").arg(seed, bookId).arg(i).arg(it.question));
            // The same word in several books of a kbase is one piece of knowledge with
            // one memory row: every copy points at the reference (see m_refIds).
            QString refId = krid;
            if (kind == QLatin1String("vocabulary")) {
                const QString key = kbid + QLatin1Char('\n') + it.question;
                // The first copy finds no entry and refers to itself; later copies get that first
                // id. If the dictionary's "run" has id A and a course book's copy has id B, both
                // carry ref_id A. The match is exact, so "Run" is a separate entry.
                refId = m_refIds.value(key, krid);
                m_refIds.insert(key, refId);
            }
            QJsonObject k;
            k.insert(QStringLiteral("_id"), krid);
            k.insert(QStringLiteral("ref_id"), refId);
            k.insert(QStringLiteral("bkid"), bookId);
            k.insert(QStringLiteral("kbid"), kbid);
            k.insert(QStringLiteral("qtype"), qtype);
            // Counts from 1 and carries on across the two lists: after 10 first items, the first
            // update gets 11.
            k.insert(QStringLiteral("ord"), first + i + 1);
            k.insert(QStringLiteral("question"), it.question);
            k.insert(QStringLiteral("answer"), it.answer);
            k.insert(QStringLiteral("notes"), it.notes);
            k.insert(QStringLiteral("notes1"), it.notes1);
            k.insert(QStringLiteral("decoration"), false);
            k.insert(QStringLiteral("ts"), ts);
            const QString name = voiceName(voiceAnswer ? it.answer : it.question);
            // The audio flag is set under the same condition that stores the voice, so a krecord
            // never announces a voice that has no entry in m_voices.
            const bool spoken = kind == QLatin1String("vocabulary") && !name.isEmpty();
            k.insert(QStringLiteral("audio"), spoken);
            if (spoken)
                // Kept by the decoded path, the form in which requests arrive.
                m_voices.insert(QUrl::fromPercentEncoding(voicePath(kbid, name, english).toUtf8()),
                                {voiceAnswer ? it.answer : it.question, lang});
            // File names count pictures from 1 while shapePicture is given a number from 0. The
            // same bytes go to a path of their own and into the book's attachment list.
            for (int n = 1; n <= it.pictures; ++n) {
                const QByteArray picture = VeSyncMedia::shapePicture(it.shape, it.colour, n - 1);
                m_files.insert(
                    QStringLiteral("books/krs/%1/%2_%3.jpg").arg(dateFolder, krid).arg(n),
                    {picture, "image/jpeg"});
                attachments->append(
                    {QStringLiteral("%1/%2_%3.jpg").arg(bookId, krid).arg(n), picture});
            }
            krecords.append(k);
        }
        return krecords;
    };
    QList<QPair<QString, QByteArray>> attachments, updateAttachments;
    const QJsonArray krecords =
        makeKrecords(items, 0, QStringLiteral("krecord"), m_created, &attachments);
    // Updates use another seed word, because their index starts at 0 again and could otherwise
    // repeat an id of the first list. Their ts is 86400 seconds, one day, later; the sum is made
    // in qint64 so it cannot wrap at 32 bits.
    const QJsonArray added = makeKrecords(updates, items.size(), QStringLiteral("update"),
                                          qint64(m_created) + 86400, &updateAttachments);
    QJsonArray all = krecords;
    for (const QJsonValue &v : added)
        all.append(v);
    // The stored list holds first items and updates together, and the krecord archive is made from
    // it. The update archive holds the added ones alone.
    m_krecords.insert(bookId, all);
    m_attachments.insert(bookId, attachments);
    if (!updates.isEmpty()) {
        m_updates.insert(bookId, added);
        m_updateAttachments.insert(bookId, updateAttachments);
    }

    QJsonObject book =
        columnsOf(s, {QStringLiteral("key"), QStringLiteral("kbase"), QStringLiteral("author"),
                      QStringLiteral("kind"), QStringLiteral("source"), QStringLiteral("tag"),
                      QStringLiteral("count"), QStringLiteral("update_source")});
    // The inserts from here on replace a copied column of the same name, so an _id or item_count
    // written in the edition has no effect. The columns guarded by contains are defaults that the
    // edition can override.
    book.insert(QStringLiteral("_id"), bookId);
    book.insert(QStringLiteral("kbid"), kbid);
    const QString authorId = idOf(QStringLiteral("author"), s[QStringLiteral("author")]);
    book.insert(QStringLiteral("author_id"), authorId);
    book.insert(QStringLiteral("qtype"), qtype);
    book.insert(QStringLiteral("item_count"), all.size());
    book.insert(QStringLiteral("count"), all.size());
    // The book's version time in the server's date form.
    book.insert(QStringLiteral("ts"),
                dateValue(s.contains(QStringLiteral("ts"))
                              ? s.value(QStringLiteral("ts")).toVariant().toLongLong()
                              : qint64(m_created)));
    if (!book.contains(QStringLiteral("ord")))
        book.insert(QStringLiteral("ord"), order);
    // A plain book unless the edition says otherwise; a collection names its
    // type and members.
    if (!book.contains(QStringLiteral("type")))
        book.insert(QStringLiteral("type"), 0);
    if (s.contains(QStringLiteral("books"))) {
        QJsonArray members;
        for (const QJsonValue &member : s.value(QStringLiteral("books")).toArray())
            members.append(idOf(QStringLiteral("book"), member));
        book.insert(QStringLiteral("books"), members);
    }
    if (!book.contains(QStringLiteral("apps")))
        book.insert(QStringLiteral("apps"), 1);
    book.insert(QStringLiteral("extra"), 0);
    book.insert(QStringLiteral("del"), false);
    if (!bookText.isEmpty() && !book.contains(QStringLiteral("text")))
        book.insert(QStringLiteral("text"), bookText.join(QLatin1Char('\n')));
    QJsonObject element;
    element.insert(QStringLiteral("book"), book);
    element.insert(QStringLiteral("kbase"), m_kbaseById.value(kbid));
    // An unknown author does not stop the load: the element just has no author object, while the
    // book keeps its author_id.
    if (m_authorById.contains(authorId))
        element.insert(QStringLiteral("author"), m_authorById.value(authorId));
    m_bookElements.insert(order, element);
    return true;
}

// Stores a zip and its checksum under the same base path. Both come from the same bytes, so the
// MD5 text always fits the archive beside it.
void VeSyncEdition::addArchive(const QString &base,
                               const QList<QPair<QString, QByteArray>> &entries)
{
    const QByteArray archive = zip(entries);
    m_files.insert(base + QStringLiteral(".zip"), {archive, "application/zip"});
    m_files.insert(base + QStringLiteral(".md5"), {md5Hex(archive), "text/plain"});
}

// Fills m_files with the archives of the whole edition and of its books. The names end in the
// client id or the book id, and the JSON entry inside repeats the archive's name.
void VeSyncEdition::buildArchives()
{
    const QString cid = QString::number(m_clientId);
    addArchive(QStringLiteral("download/sync/book_list_") + cid,
               {{QStringLiteral("book_list_%1.json").arg(cid), json(m_bookList)}});

    // The change list: books named as changed are sent again, removed ids as one text.
    QJsonArray changed;
    QSet<QString> changedIds;
    for (const QJsonValue &key : m_changes.value(QStringLiteral("changed_books")).toArray())
        changedIds.insert(idOf(QStringLiteral("book"), key));
    // Goes through the book list instead of the change list, so the changed books keep the list's
    // order, a key named twice is sent once, and a key that matches no book is passed over.
    for (const QJsonValue &element : m_bookList) {
        if (changedIds.contains(element[QStringLiteral("book")][QStringLiteral("_id")].toString()))
            changed.append(element);
    }
    QStringList removed;
    for (const QJsonValue &key : m_changes.value(QStringLiteral("removed_books")).toArray())
        removed << idOf(QStringLiteral("book"), key);
    QJsonObject changeDoc;
    changeDoc.insert(QStringLiteral("changed"), changed);
    changeDoc.insert(QStringLiteral("removed"), removed.join(QLatin1Char(',')));
    addArchive(QStringLiteral("download/sync/update_book_list_") + cid,
               {{QStringLiteral("update_book_list_%1.json").arg(cid), json(changeDoc)}});

    addArchive(QStringLiteral("download/sync/apps_") + cid,
               {{QStringLiteral("apps_%1.json").arg(cid), json(m_apps)}});
    QList<QPair<QString, QByteArray>> pictures;
    for (const QJsonValue &app : m_apps) {
        // The picture's name is built from the app's _id, the same id that stands in the apps
        // list.
        const QString id = app[QStringLiteral("_id")].toString();
        pictures.append({QStringLiteral("bookapp_%1.png").arg(id), VeSyncMedia::artwork(id)});
    }
    addArchive(QStringLiteral("download/sync/img_apps_") + cid, pictures);

    for (auto it = m_krecords.constBegin(); it != m_krecords.constEnd(); ++it) {
        const QString folder = bookFolder(it.key());
        addArchive(folder + QStringLiteral("krecord_") + it.key(),
                   {{QStringLiteral("krecord_%1.json").arg(it.key()), json(it.value())}});
        // Every book has an attachment archive, empty when it has no files, so
        // that a client asking for one always gets an archive it can read.
        const QByteArray attach = zip(m_attachments.value(it.key()));
        // Attachment archives are stored directly and not through addArchive, so they have no .md5
        // entry beside them.
        m_files.insert(folder + QStringLiteral("krecord_%1_attach.zip").arg(it.key()),
                       {attach, "application/zip"});
        // The update pair exists only for books with at least one added krecord; for the others
        // file returns null on these paths.
        if (m_updates.contains(it.key())) {
            addArchive(folder + QStringLiteral("update_krecord_") + it.key(),
                       {{QStringLiteral("update_krecord_%1.json").arg(it.key()),
                         json(m_updates.value(it.key()))}});
            m_files.insert(folder + QStringLiteral("update_krecord_%1_attach.zip").arg(it.key()),
                           {zip(m_updateAttachments.value(it.key())), "application/zip"});
        }
    }
}
