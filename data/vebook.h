#pragma once

#include <QString>

// One book as the book readers return it (books left-joined with authors).
// An empty record has empty texts and zero numbers.
class VeBook
{
public:
    QString _id;
    QString name;
    QString full_name;
    QString nick; // the author's nick; empty when the author is missing
    int item_count = 0;
    unsigned int ts = 0;
    QString kbid;
    int count = 0;
    int type = 0;
    int on_server = 0;
    int extra = 0;
    int qtype = 0;

    // The server's study-item count, or the book's krecords without
    // decoration rows when the server gave none.
    int itemCount() const;
    // Whether the krecord download also fetches the book's attachments.
    bool needDownloadAttachment() const;
    // Local id of the book's kbase; 0 when the kbase is missing.
    int kbaseType() const;
};
