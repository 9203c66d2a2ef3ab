-- Schema of the per-user database. The file is split at every semicolon and
-- each piece is run on its own, so no statement may hold a semicolon.

CREATE TABLE velmora (
    id INTEGER PRIMARY KEY,
    _id TEXT,
    ve_id INTEGER DEFAULT 0,
    name TEXT DEFAULT '',
    kbid TEXT DEFAULT '',
    app_key TEXT DEFAULT '',
    bkid TEXT DEFAULT '',
    bookapp_id TEXT DEFAULT '',
    version INTEGER DEFAULT 0,
    ts INTEGER DEFAULT 0,
    del INTEGER DEFAULT 0
);
CREATE INDEX velmora_ve_id ON velmora (ve_id);
CREATE INDEX velmora__id ON velmora (_id);

CREATE TABLE books (
    id INTEGER PRIMARY KEY,
    _id TEXT,
    name TEXT DEFAULT '',
    full_name TEXT DEFAULT '',
    author_id TEXT DEFAULT '',
    item_count INTEGER DEFAULT 0,
    count INTEGER DEFAULT 0,
    ts INTEGER DEFAULT 0,
    kbid TEXT DEFAULT '',
    type INTEGER DEFAULT 0,
    on_server INTEGER DEFAULT 0,
    extra INTEGER DEFAULT 0,
    qtype INTEGER DEFAULT 0,
    del INTEGER DEFAULT 0,
    text TEXT DEFAULT '',
    apps INTEGER DEFAULT 0,
    ord INTEGER DEFAULT 0,
    coupon INTEGER DEFAULT 0,
    comment_closed INTEGER DEFAULT 0
);
CREATE INDEX books__id ON books (_id);
CREATE INDEX books_kbid ON books (kbid, ord);

CREATE TABLE books_collections (
    id INTEGER PRIMARY KEY,
    collection_id TEXT DEFAULT '',
    bkid TEXT DEFAULT '',
    ord INTEGER DEFAULT 0,
    ts INTEGER DEFAULT 0
);
CREATE INDEX books_collections_collection ON books_collections (collection_id, ord);
CREATE INDEX books_collections_bkid ON books_collections (bkid);

CREATE TABLE authors (
    id INTEGER PRIMARY KEY,
    _id TEXT,
    nick TEXT DEFAULT '',
    name TEXT DEFAULT '',
    ts INTEGER DEFAULT 0,
    del INTEGER DEFAULT 0
);
CREATE INDEX authors__id ON authors (_id);

CREATE TABLE kbases (
    id INTEGER PRIMARY KEY,
    _id TEXT,
    name TEXT DEFAULT '',
    type INTEGER DEFAULT 0,
    has_guide INTEGER DEFAULT 0,
    pronounced INTEGER DEFAULT 0,
    read_aided INTEGER DEFAULT 0,
    dict_bkid TEXT DEFAULT '',
    new_weight INTEGER DEFAULT 0,
    review_weight INTEGER DEFAULT 0,
    finish_weight INTEGER DEFAULT 0,
    lang_code TEXT DEFAULT '',
    settings TEXT DEFAULT '',
    has_dict INTEGER DEFAULT 0,
    has_notes1 INTEGER DEFAULT 0,
    ts INTEGER DEFAULT 0,
    del INTEGER DEFAULT 0
);
CREATE INDEX kbases__id ON kbases (_id);

CREATE TABLE krecords (
    id INTEGER PRIMARY KEY,
    _id TEXT,
    ref_id TEXT DEFAULT '',
    bkid TEXT DEFAULT '',
    qtype INTEGER DEFAULT 0,
    kbid TEXT DEFAULT '',
    ord INTEGER DEFAULT 0,
    question TEXT DEFAULT '',
    answer TEXT DEFAULT '',
    notes TEXT DEFAULT '',
    notes1 TEXT DEFAULT '',
    audio INTEGER DEFAULT 0,
    decoration INTEGER DEFAULT 0,
    ts INTEGER DEFAULT 0,
    del INTEGER DEFAULT 0
);
CREATE INDEX krecords__id ON krecords (_id);
CREATE INDEX krecords_bkid_ord ON krecords (bkid, ord);
-- With the book: the kept counts find a memory key's books in the index alone.
CREATE INDEX krecords_ref_id ON krecords (ref_id, bkid);
CREATE INDEX krecords_kbid ON krecords (kbid);
CREATE INDEX krecords_bkid_question ON krecords (bkid, question COLLATE NOCASE);

CREATE TABLE krecords_krecords (
    id INTEGER PRIMARY KEY,
    krid TEXT DEFAULT '',
    sub_krid TEXT DEFAULT '',
    ts INTEGER DEFAULT 0
);
CREATE INDEX krecords_krecords_krid ON krecords_krecords (krid);

CREATE TABLE mems (
    id INTEGER PRIMARY KEY,
    _id TEXT,
    ts INTEGER DEFAULT 0,
    uid TEXT DEFAULT '',
    krid TEXT DEFAULT '',
    kbid TEXT DEFAULT '',
    level INTEGER DEFAULT 0,
    krid0 TEXT DEFAULT '',
    df INTEGER DEFAULT 0,
    memo TEXT DEFAULT '',
    krid1 TEXT DEFAULT '',
    krid2 TEXT DEFAULT '',
    krid3 TEXT DEFAULT '',
    nrt INTEGER DEFAULT 2147483647,
    sync INTEGER DEFAULT 0,
    UNIQUE (uid, krid)
);
CREATE INDEX mems_uid_nrt ON mems (uid, nrt);
-- Level, difficulty and due counts of one kbase read this index alone.
CREATE INDEX mems_uid_kbid_level ON mems (uid, kbid, level, nrt, df);
CREATE INDEX mems_uid_sync ON mems (uid, sync);
-- The two review orders of due items: a page of 100 walks the index instead
-- of sorting every due row of the user.
CREATE INDEX mems_uid_review_recent ON mems (uid, ts DESC, df, level DESC);
CREATE INDEX mems_uid_review_hard ON mems (uid, df DESC, level, ts);

CREATE TABLE last_sync (
    id INTEGER PRIMARY KEY,
    uid TEXT DEFAULT '',
    mem_ts INTEGER DEFAULT 0,
    ext_info_ts INTEGER DEFAULT 0
);
CREATE INDEX last_sync_uid ON last_sync (uid);
CREATE TABLE allmemstats (
    id INTEGER PRIMARY KEY,
    _id TEXT,
    uid TEXT DEFAULT '',
    ts0 INTEGER DEFAULT 0,
    time INTEGER DEFAULT 0,
    score INTEGER DEFAULT 0,
    new INTEGER DEFAULT 0,
    rvw INTEGER DEFAULT 0,
    fin INTEGER DEFAULT 0,
    offset_time INTEGER DEFAULT 0,
    offset_score INTEGER DEFAULT 0,
    offset_new INTEGER DEFAULT 0,
    offset_rvw INTEGER DEFAULT 0,
    offset_fin INTEGER DEFAULT 0,
    ts INTEGER DEFAULT 0,
    sync INTEGER DEFAULT 0
);
CREATE INDEX allmemstats_uid_ts0 ON allmemstats (uid, ts0);
CREATE INDEX allmemstats__id ON allmemstats (_id);

CREATE TABLE allkbasememstats (
    id INTEGER PRIMARY KEY,
    _id TEXT,
    uid TEXT DEFAULT '',
    kbid TEXT DEFAULT '',
    ts0 INTEGER DEFAULT 0,
    time INTEGER DEFAULT 0,
    score INTEGER DEFAULT 0,
    new INTEGER DEFAULT 0,
    rvw INTEGER DEFAULT 0,
    fin INTEGER DEFAULT 0,
    offset_time INTEGER DEFAULT 0,
    offset_score INTEGER DEFAULT 0,
    offset_new INTEGER DEFAULT 0,
    offset_rvw INTEGER DEFAULT 0,
    offset_fin INTEGER DEFAULT 0,
    ts INTEGER DEFAULT 0,
    sync INTEGER DEFAULT 0
);
CREATE INDEX allkbasememstats_uid_kbid_ts0 ON allkbasememstats (uid, kbid, ts0);
CREATE INDEX allkbasememstats__id ON allkbasememstats (_id);

CREATE TABLE hourlymemstats (
    id INTEGER PRIMARY KEY,
    _id TEXT,
    uid TEXT DEFAULT '',
    ts0 INTEGER DEFAULT 0,
    time INTEGER DEFAULT 0,
    score INTEGER DEFAULT 0,
    new INTEGER DEFAULT 0,
    rvw INTEGER DEFAULT 0,
    fin INTEGER DEFAULT 0,
    offset_time INTEGER DEFAULT 0,
    offset_score INTEGER DEFAULT 0,
    offset_new INTEGER DEFAULT 0,
    offset_rvw INTEGER DEFAULT 0,
    offset_fin INTEGER DEFAULT 0,
    sync INTEGER DEFAULT 0
);
CREATE INDEX hourlymemstats_uid_ts0 ON hourlymemstats (uid, ts0);
CREATE INDEX hourlymemstats__id ON hourlymemstats (_id);

CREATE TABLE hourlykbasememstats (
    id INTEGER PRIMARY KEY,
    _id TEXT,
    uid TEXT DEFAULT '',
    kbid TEXT DEFAULT '',
    ts0 INTEGER DEFAULT 0,
    time INTEGER DEFAULT 0,
    score INTEGER DEFAULT 0,
    new INTEGER DEFAULT 0,
    rvw INTEGER DEFAULT 0,
    fin INTEGER DEFAULT 0,
    offset_time INTEGER DEFAULT 0,
    offset_score INTEGER DEFAULT 0,
    offset_new INTEGER DEFAULT 0,
    offset_rvw INTEGER DEFAULT 0,
    offset_fin INTEGER DEFAULT 0,
    sync INTEGER DEFAULT 0
);
CREATE INDEX hourlykbasememstats_uid_kbid_ts0 ON hourlykbasememstats (uid, kbid, ts0);
CREATE INDEX hourlykbasememstats__id ON hourlykbasememstats (_id);

CREATE TABLE dailymemstats (
    id INTEGER PRIMARY KEY,
    _id TEXT,
    uid TEXT DEFAULT '',
    ts0 INTEGER DEFAULT 0,
    time INTEGER DEFAULT 0,
    score INTEGER DEFAULT 0,
    new INTEGER DEFAULT 0,
    rvw INTEGER DEFAULT 0,
    fin INTEGER DEFAULT 0,
    offset_time INTEGER DEFAULT 0,
    offset_score INTEGER DEFAULT 0,
    offset_new INTEGER DEFAULT 0,
    offset_rvw INTEGER DEFAULT 0,
    offset_fin INTEGER DEFAULT 0,
    sync INTEGER DEFAULT 0
);
CREATE INDEX dailymemstats_uid_ts0 ON dailymemstats (uid, ts0);
CREATE INDEX dailymemstats__id ON dailymemstats (_id);

CREATE TABLE dailykbasememstats (
    id INTEGER PRIMARY KEY,
    _id TEXT,
    uid TEXT DEFAULT '',
    kbid TEXT DEFAULT '',
    ts0 INTEGER DEFAULT 0,
    time INTEGER DEFAULT 0,
    score INTEGER DEFAULT 0,
    new INTEGER DEFAULT 0,
    rvw INTEGER DEFAULT 0,
    fin INTEGER DEFAULT 0,
    offset_time INTEGER DEFAULT 0,
    offset_score INTEGER DEFAULT 0,
    offset_new INTEGER DEFAULT 0,
    offset_rvw INTEGER DEFAULT 0,
    offset_fin INTEGER DEFAULT 0,
    sync INTEGER DEFAULT 0
);
CREATE INDEX dailykbasememstats_uid_kbid_ts0 ON dailykbasememstats (uid, kbid, ts0);
CREATE INDEX dailykbasememstats__id ON dailykbasememstats (_id);

CREATE TABLE weeklymemstats (
    id INTEGER PRIMARY KEY,
    _id TEXT,
    uid TEXT DEFAULT '',
    ts0 INTEGER DEFAULT 0,
    time INTEGER DEFAULT 0,
    score INTEGER DEFAULT 0,
    new INTEGER DEFAULT 0,
    rvw INTEGER DEFAULT 0,
    fin INTEGER DEFAULT 0,
    offset_time INTEGER DEFAULT 0,
    offset_score INTEGER DEFAULT 0,
    offset_new INTEGER DEFAULT 0,
    offset_rvw INTEGER DEFAULT 0,
    offset_fin INTEGER DEFAULT 0,
    sync INTEGER DEFAULT 0
);
CREATE INDEX weeklymemstats_uid_ts0 ON weeklymemstats (uid, ts0);
CREATE INDEX weeklymemstats__id ON weeklymemstats (_id);

CREATE TABLE weeklykbasememstats (
    id INTEGER PRIMARY KEY,
    _id TEXT,
    uid TEXT DEFAULT '',
    kbid TEXT DEFAULT '',
    ts0 INTEGER DEFAULT 0,
    time INTEGER DEFAULT 0,
    score INTEGER DEFAULT 0,
    new INTEGER DEFAULT 0,
    rvw INTEGER DEFAULT 0,
    fin INTEGER DEFAULT 0,
    offset_time INTEGER DEFAULT 0,
    offset_score INTEGER DEFAULT 0,
    offset_new INTEGER DEFAULT 0,
    offset_rvw INTEGER DEFAULT 0,
    offset_fin INTEGER DEFAULT 0,
    sync INTEGER DEFAULT 0
);
CREATE INDEX weeklykbasememstats_uid_kbid_ts0 ON weeklykbasememstats (uid, kbid, ts0);
CREATE INDEX weeklykbasememstats__id ON weeklykbasememstats (_id);

CREATE TABLE monthlymemstats (
    id INTEGER PRIMARY KEY,
    _id TEXT,
    uid TEXT DEFAULT '',
    ts0 INTEGER DEFAULT 0,
    time INTEGER DEFAULT 0,
    score INTEGER DEFAULT 0,
    new INTEGER DEFAULT 0,
    rvw INTEGER DEFAULT 0,
    fin INTEGER DEFAULT 0,
    offset_time INTEGER DEFAULT 0,
    offset_score INTEGER DEFAULT 0,
    offset_new INTEGER DEFAULT 0,
    offset_rvw INTEGER DEFAULT 0,
    offset_fin INTEGER DEFAULT 0,
    sync INTEGER DEFAULT 0
);
CREATE INDEX monthlymemstats_uid_ts0 ON monthlymemstats (uid, ts0);
CREATE INDEX monthlymemstats__id ON monthlymemstats (_id);

CREATE TABLE monthlykbasememstats (
    id INTEGER PRIMARY KEY,
    _id TEXT,
    uid TEXT DEFAULT '',
    kbid TEXT DEFAULT '',
    ts0 INTEGER DEFAULT 0,
    time INTEGER DEFAULT 0,
    score INTEGER DEFAULT 0,
    new INTEGER DEFAULT 0,
    rvw INTEGER DEFAULT 0,
    fin INTEGER DEFAULT 0,
    offset_time INTEGER DEFAULT 0,
    offset_score INTEGER DEFAULT 0,
    offset_new INTEGER DEFAULT 0,
    offset_rvw INTEGER DEFAULT 0,
    offset_fin INTEGER DEFAULT 0,
    sync INTEGER DEFAULT 0
);
CREATE INDEX monthlykbasememstats_uid_kbid_ts0 ON monthlykbasememstats (uid, kbid, ts0);
CREATE INDEX monthlykbasememstats__id ON monthlykbasememstats (_id);

CREATE TABLE hardranks (
    id INTEGER PRIMARY KEY,
    _id TEXT,
    hours INTEGER DEFAULT 0,
    ord INTEGER DEFAULT 0,
    ts INTEGER DEFAULT 0
);

CREATE TABLE users (
    id INTEGER PRIMARY KEY,
    _id TEXT,
    username TEXT DEFAULT '',
    email TEXT DEFAULT '',
    grpid INTEGER DEFAULT 0,
    vip INTEGER DEFAULT 0,
    role TEXT DEFAULT '',
    ts INTEGER DEFAULT 0
);
CREATE INDEX users__id ON users (_id);
CREATE INDEX users_email ON users (email);

CREATE TABLE groups (
    id INTEGER PRIMARY KEY,
    _id TEXT,
    grpid INTEGER DEFAULT 0,
    name TEXT DEFAULT ''
);
CREATE INDEX groups_grpid ON groups (grpid);

CREATE TABLE vip_indexes (
    id INTEGER PRIMARY KEY,
    _id TEXT,
    grade INTEGER DEFAULT 0,
    name TEXT DEFAULT ''
);
CREATE INDEX vip_indexes_grade ON vip_indexes (grade);

CREATE TABLE userexts (
    id INTEGER PRIMARY KEY,
    _id TEXT,
    uid TEXT DEFAULT '',
    auto_renew INTEGER DEFAULT 0
);
CREATE INDEX userexts_uid ON userexts (uid);

CREATE TABLE userinfos (
    id INTEGER PRIMARY KEY,
    _id TEXT,
    uid TEXT DEFAULT '',
    gender INTEGER DEFAULT 0,
    isintegrity INTEGER DEFAULT 0
);
CREATE INDEX userinfos_uid ON userinfos (uid);

CREATE TABLE userprefs (
    id INTEGER PRIMARY KEY,
    _id TEXT,
    uid TEXT DEFAULT '',
    skin_id INTEGER DEFAULT 0,
    show_new_answer INTEGER DEFAULT 0,
    review_order INTEGER DEFAULT 0,
    review_pattern INTEGER DEFAULT 0,
    easyread INTEGER DEFAULT 19,
    def_qtype INTEGER DEFAULT 0,
    pause_yes INTEGER DEFAULT 1000,
    pause_no INTEGER DEFAULT -1,
    ts INTEGER DEFAULT 0,
    sync INTEGER DEFAULT 0
);
CREATE INDEX userprefs_uid ON userprefs (uid);

CREATE TABLE usedbooks (
    id INTEGER PRIMARY KEY,
    _id TEXT,
    uid TEXT DEFAULT '',
    bkid TEXT DEFAULT '',
    kbid TEXT DEFAULT '',
    ts INTEGER DEFAULT 0,
    reading INTEGER DEFAULT 0,
    sync INTEGER DEFAULT 0
);
CREATE INDEX usedbooks_uid_bkid ON usedbooks (uid, bkid);

CREATE TABLE favbooks (
    id INTEGER PRIMARY KEY,
    _id TEXT,
    uid TEXT DEFAULT '',
    bkid TEXT DEFAULT '',
    kbid TEXT DEFAULT '',
    ts INTEGER DEFAULT 0,
    sync INTEGER DEFAULT 0
);
CREATE INDEX favbooks_uid_bkid ON favbooks (uid, bkid);

CREATE TABLE current_books (
    id INTEGER PRIMARY KEY,
    _id TEXT,
    uid TEXT DEFAULT '',
    veid TEXT DEFAULT '',
    bkid TEXT DEFAULT '',
    ts INTEGER DEFAULT 0,
    sync INTEGER DEFAULT 0
);
CREATE INDEX current_books_uid_veid ON current_books (uid, veid);

CREATE TABLE exams (
    id INTEGER PRIMARY KEY,
    _id TEXT,
    uid TEXT DEFAULT '',
    kbid TEXT DEFAULT '',
    bkid TEXT DEFAULT '',
    count INTEGER DEFAULT 0,
    score INTEGER DEFAULT 0,
    elapsed INTEGER DEFAULT 0,
    ts INTEGER DEFAULT 0,
    sync INTEGER DEFAULT 0
);
CREATE INDEX exams_uid ON exams (uid);

CREATE TABLE estvocabs (
    id INTEGER PRIMARY KEY,
    _id TEXT,
    uid TEXT DEFAULT '',
    kbid TEXT DEFAULT '',
    finish INTEGER DEFAULT 0,
    quantity INTEGER DEFAULT 0,
    elapsed INTEGER DEFAULT 0,
    sync INTEGER DEFAULT 0,
    ts INTEGER DEFAULT 0
);
CREATE INDEX estvocabs_uid ON estvocabs (uid);

CREATE TABLE estvocabbooks (
    id INTEGER PRIMARY KEY,
    _id TEXT,
    kbid TEXT DEFAULT '',
    book1_id TEXT DEFAULT '',
    book2_id TEXT DEFAULT '',
    book3_id TEXT DEFAULT '',
    book4_id TEXT DEFAULT '',
    ts INTEGER DEFAULT 0
);
CREATE INDEX estvocabbooks_kbid ON estvocabbooks (kbid);

CREATE TABLE schedules (
    id INTEGER PRIMARY KEY,
    _id TEXT,
    uid TEXT DEFAULT '',
    kbid TEXT DEFAULT '',
    bkid TEXT DEFAULT '',
    count INTEGER DEFAULT 0,
    time REAL DEFAULT 0
);
CREATE INDEX schedules_uid ON schedules (uid);

CREATE TABLE user_book_count_caches (
    id INTEGER PRIMARY KEY,
    uid TEXT DEFAULT '',
    bkid TEXT DEFAULT '',
    count INTEGER DEFAULT 0,
    ts INTEGER DEFAULT 0
);
CREATE INDEX user_book_count_caches_uid ON user_book_count_caches (uid);

CREATE TABLE user_krecord_count_caches (
    id INTEGER PRIMARY KEY,
    uid TEXT DEFAULT '',
    krid TEXT DEFAULT '',
    count INTEGER DEFAULT 0,
    ts INTEGER DEFAULT 0
);
CREATE INDEX user_krecord_count_caches_uid ON user_krecord_count_caches (uid);

CREATE TABLE bookapps (
    id INTEGER PRIMARY KEY,
    _id TEXT,
    name TEXT DEFAULT '',
    type INTEGER DEFAULT 0,
    session_items INTEGER DEFAULT 0,
    shortcut INTEGER DEFAULT 0,
    ts INTEGER DEFAULT 0,
    ve_id INTEGER DEFAULT 0,
    del INTEGER DEFAULT 0
);
CREATE INDEX bookapps__id ON bookapps (_id);

CREATE TABLE bookapp_books (
    id INTEGER PRIMARY KEY,
    bookapp_id TEXT DEFAULT '',
    bkid TEXT DEFAULT '',
    ord INTEGER DEFAULT 0,
    ts INTEGER DEFAULT 0
);
CREATE INDEX bookapp_books_app_ord ON bookapp_books (bookapp_id, ord);

CREATE TABLE bookapp_folders_bookapps (
    id INTEGER PRIMARY KEY,
    folder_id TEXT DEFAULT '',
    bookapp_id TEXT DEFAULT '',
    ord INTEGER DEFAULT 0,
    ts INTEGER DEFAULT 0
);
CREATE INDEX bookapp_folders_bookapps_folder_ord ON bookapp_folders_bookapps (folder_id, ord);

CREATE TABLE dict_histories (
    id INTEGER PRIMARY KEY,
    uid TEXT DEFAULT '',
    kbid TEXT DEFAULT '',
    search_string TEXT DEFAULT '',
    answer TEXT DEFAULT ''
);
CREATE INDEX dict_histories_uid_kbid ON dict_histories (uid, kbid, id);
CREATE INDEX dict_histories_kbid_search ON dict_histories (kbid, search_string);

-- Kept counts of the memory rows, per user: the home page, the reminder and
-- the study options read these instead of counting `mems`. The triggers
-- below keep them exact in the transaction of every write to `mems` and
-- `krecords`; a file without them gets them built once (memcount_version).
--
-- Rows (memory rows) and difficult rows (df > 3) per kbase and level.
CREATE TABLE memcount_kbase_levels (
    uid TEXT NOT NULL,
    kbid TEXT NOT NULL,
    level INTEGER NOT NULL,
    rows INTEGER NOT NULL DEFAULT 0,
    difficult INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (uid, kbid, level)
) WITHOUT ROWID;
-- Per book and level: the memory rows of the book's krecords, each once;
-- the krecords whose row is at the level; those of them whose row is difficult.
CREATE TABLE memcount_book_levels (
    uid TEXT NOT NULL,
    bkid TEXT NOT NULL,
    level INTEGER NOT NULL,
    rows INTEGER NOT NULL DEFAULT 0,
    krecords INTEGER NOT NULL DEFAULT 0,
    difficult INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (uid, bkid, level)
) WITHOUT ROWID;
-- Rows that can fall due (levels 0 to 14 with a number for their next review
-- time) by the hour of their stored next review time, nrt / 3600 in UTC
-- seconds. A due count is the sum of the hours up to now's hour less the
-- rows of now's hour still to come, which the index mems_uid_nrt counts. A
-- page of answers moves its rows between a few hours only.
CREATE TABLE memcount_kbase_due (
    uid TEXT NOT NULL,
    kbid TEXT NOT NULL,
    hour INTEGER NOT NULL,
    rows INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (uid, kbid, hour)
) WITHOUT ROWID;
-- The same per book, one for every krecord of the book sharing the row.
CREATE TABLE memcount_book_due (
    uid TEXT NOT NULL,
    bkid TEXT NOT NULL,
    hour INTEGER NOT NULL,
    krecords INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (uid, bkid, hour)
) WITHOUT ROWID;
CREATE TABLE memcount_version (version INTEGER NOT NULL);
INSERT INTO memcount_version (version) VALUES (5);
-- A writer of many rows in one transaction (a study page) can take the
-- per-row upkeep away: while memcount_hold has its row, the triggers below
-- only note each row's old and new contributions in memcount_pending, and
-- the writer applies them to the counts at once, empties both tables and
-- only then commits. Other connections never see the row: SQLite has one
-- writer at a time, and a rollback or a crash takes the row away with the
-- writes.
CREATE TABLE memcount_hold (held INTEGER PRIMARY KEY);
-- One contribution of a row as the counts see it: the row's user, kbase,
-- key, level (0 when missing) and difficulty (df > 3), the hour of its next
-- review time when it can fall due, else NULL; sign 1 for the new state, -1
-- for the old one.
CREATE TABLE memcount_pending (
    uid TEXT NOT NULL,
    kbid TEXT NOT NULL,
    krid TEXT,
    level INTEGER NOT NULL,
    difficult INTEGER NOT NULL,
    hour INTEGER,
    sign INTEGER NOT NULL
);

CREATE TRIGGER memcount_mems_insert AFTER INSERT ON mems
WHEN NOT EXISTS (SELECT 1 FROM memcount_hold)
BEGIN
    INSERT INTO memcount_kbase_levels (uid, kbid, level, rows, difficult)
        SELECT ifnull(NEW.uid, ''), ifnull(NEW.kbid, ''), ifnull(NEW.level, 0), 1,
               ifnull(NEW.df > 3, 0) WHERE 1
        ON CONFLICT (uid, kbid, level) DO UPDATE SET rows = rows + 1,
            difficult = difficult + excluded.difficult;
    INSERT INTO memcount_kbase_due (uid, kbid, hour, rows)
        SELECT ifnull(NEW.uid, ''), ifnull(NEW.kbid, ''), CAST(NEW.nrt AS INTEGER) / 3600, 1
        WHERE NEW.level >= 0 AND NEW.level < 15 AND typeof(NEW.nrt) IN ('integer', 'real')
        ON CONFLICT (uid, kbid, hour) DO UPDATE SET rows = rows + 1;
    INSERT INTO memcount_book_levels (uid, bkid, level, rows, krecords, difficult)
        SELECT ifnull(NEW.uid, ''), ifnull(bkid, ''), ifnull(NEW.level, 0), 1, count(*),
               count(*) * ifnull(NEW.df > 3, 0)
        FROM krecords WHERE ref_id = NEW.krid GROUP BY ifnull(bkid, '')
        ON CONFLICT (uid, bkid, level) DO UPDATE SET rows = rows + 1,
            krecords = krecords + excluded.krecords, difficult = difficult + excluded.difficult;
    INSERT INTO memcount_book_due (uid, bkid, hour, krecords)
        SELECT ifnull(NEW.uid, ''), ifnull(bkid, ''), CAST(NEW.nrt AS INTEGER) / 3600, count(*)
        FROM krecords WHERE ref_id = NEW.krid AND NEW.level >= 0 AND NEW.level < 15 AND
            typeof(NEW.nrt) IN ('integer', 'real') GROUP BY ifnull(bkid, '')
        ON CONFLICT (uid, bkid, hour) DO UPDATE SET krecords = krecords + excluded.krecords;
END;

CREATE TRIGGER memcount_mems_delete AFTER DELETE ON mems
WHEN NOT EXISTS (SELECT 1 FROM memcount_hold)
BEGIN
    UPDATE memcount_kbase_levels SET rows = rows - 1, difficult = difficult - ifnull(OLD.df > 3, 0)
        WHERE uid = ifnull(OLD.uid, '') AND kbid = ifnull(OLD.kbid, '') AND
            level = ifnull(OLD.level, 0);
    UPDATE memcount_kbase_due SET rows = rows - 1
        WHERE uid = ifnull(OLD.uid, '') AND kbid = ifnull(OLD.kbid, '') AND
            hour = CAST(OLD.nrt AS INTEGER) / 3600 AND OLD.level >= 0 AND OLD.level < 15 AND
            typeof(OLD.nrt) IN ('integer', 'real');
    DELETE FROM memcount_kbase_due
        WHERE uid = ifnull(OLD.uid, '') AND kbid = ifnull(OLD.kbid, '') AND
            hour = CAST(OLD.nrt AS INTEGER) / 3600 AND rows = 0;
    INSERT INTO memcount_book_levels (uid, bkid, level, rows, krecords, difficult)
        SELECT ifnull(OLD.uid, ''), ifnull(bkid, ''), ifnull(OLD.level, 0), -1, -count(*),
               -count(*) * ifnull(OLD.df > 3, 0)
        FROM krecords WHERE ref_id = OLD.krid GROUP BY ifnull(bkid, '')
        ON CONFLICT (uid, bkid, level) DO UPDATE SET rows = rows - 1,
            krecords = krecords + excluded.krecords, difficult = difficult + excluded.difficult;
    INSERT INTO memcount_book_due (uid, bkid, hour, krecords)
        SELECT ifnull(OLD.uid, ''), ifnull(bkid, ''), CAST(OLD.nrt AS INTEGER) / 3600, -count(*)
        FROM krecords WHERE ref_id = OLD.krid AND OLD.level >= 0 AND OLD.level < 15 AND
            typeof(OLD.nrt) IN ('integer', 'real') GROUP BY ifnull(bkid, '')
        ON CONFLICT (uid, bkid, hour) DO UPDATE SET krecords = krecords + excluded.krecords;
    DELETE FROM memcount_book_due
        WHERE uid = ifnull(OLD.uid, '') AND hour = CAST(OLD.nrt AS INTEGER) / 3600 AND
            krecords = 0 AND bkid IN (SELECT ifnull(bkid, '') FROM krecords WHERE ref_id = OLD.krid);
END;

-- A row whose counted values stay (a sync confirming it, a memo, a next
-- review later in the same hour) costs nothing. A row that keeps its user
-- and key (a study answer, a sync) is restated below; one moved to another
-- user or key is taken out and put in again.
CREATE TRIGGER memcount_mems_update AFTER UPDATE OF uid, krid ON mems
WHEN (OLD.uid IS NOT NEW.uid OR OLD.krid IS NOT NEW.krid) AND
    NOT EXISTS (SELECT 1 FROM memcount_hold)
BEGIN
    UPDATE memcount_kbase_levels SET rows = rows - 1, difficult = difficult - ifnull(OLD.df > 3, 0)
        WHERE uid = ifnull(OLD.uid, '') AND kbid = ifnull(OLD.kbid, '') AND
            level = ifnull(OLD.level, 0);
    INSERT INTO memcount_kbase_levels (uid, kbid, level, rows, difficult)
        SELECT ifnull(NEW.uid, ''), ifnull(NEW.kbid, ''), ifnull(NEW.level, 0), 1,
               ifnull(NEW.df > 3, 0) WHERE 1
        ON CONFLICT (uid, kbid, level) DO UPDATE SET rows = rows + 1,
            difficult = difficult + excluded.difficult;
    UPDATE memcount_kbase_due SET rows = rows - 1
        WHERE uid = ifnull(OLD.uid, '') AND kbid = ifnull(OLD.kbid, '') AND
            hour = CAST(OLD.nrt AS INTEGER) / 3600 AND OLD.level >= 0 AND OLD.level < 15 AND
            typeof(OLD.nrt) IN ('integer', 'real');
    DELETE FROM memcount_kbase_due
        WHERE uid = ifnull(OLD.uid, '') AND kbid = ifnull(OLD.kbid, '') AND
            hour = CAST(OLD.nrt AS INTEGER) / 3600 AND rows = 0;
    INSERT INTO memcount_kbase_due (uid, kbid, hour, rows)
        SELECT ifnull(NEW.uid, ''), ifnull(NEW.kbid, ''), CAST(NEW.nrt AS INTEGER) / 3600, 1
        WHERE NEW.level >= 0 AND NEW.level < 15 AND typeof(NEW.nrt) IN ('integer', 'real')
        ON CONFLICT (uid, kbid, hour) DO UPDATE SET rows = rows + 1;
    INSERT INTO memcount_book_levels (uid, bkid, level, rows, krecords, difficult)
        SELECT ifnull(OLD.uid, ''), ifnull(bkid, ''), ifnull(OLD.level, 0), -1, -count(*),
               -count(*) * ifnull(OLD.df > 3, 0)
        FROM krecords WHERE ref_id = OLD.krid GROUP BY ifnull(bkid, '')
        ON CONFLICT (uid, bkid, level) DO UPDATE SET rows = rows - 1,
            krecords = krecords + excluded.krecords, difficult = difficult + excluded.difficult;
    INSERT INTO memcount_book_levels (uid, bkid, level, rows, krecords, difficult)
        SELECT ifnull(NEW.uid, ''), ifnull(bkid, ''), ifnull(NEW.level, 0), 1, count(*),
               count(*) * ifnull(NEW.df > 3, 0)
        FROM krecords WHERE ref_id = NEW.krid GROUP BY ifnull(bkid, '')
        ON CONFLICT (uid, bkid, level) DO UPDATE SET rows = rows + 1,
            krecords = krecords + excluded.krecords, difficult = difficult + excluded.difficult;
    INSERT INTO memcount_book_due (uid, bkid, hour, krecords)
        SELECT ifnull(OLD.uid, ''), ifnull(bkid, ''), CAST(OLD.nrt AS INTEGER) / 3600, -count(*)
        FROM krecords WHERE ref_id = OLD.krid AND OLD.level >= 0 AND OLD.level < 15 AND
            typeof(OLD.nrt) IN ('integer', 'real') GROUP BY ifnull(bkid, '')
        ON CONFLICT (uid, bkid, hour) DO UPDATE SET krecords = krecords + excluded.krecords;
    DELETE FROM memcount_book_due
        WHERE uid = ifnull(OLD.uid, '') AND hour = CAST(OLD.nrt AS INTEGER) / 3600 AND
            krecords = 0 AND bkid IN (SELECT ifnull(bkid, '') FROM krecords WHERE ref_id = OLD.krid);
    INSERT INTO memcount_book_due (uid, bkid, hour, krecords)
        SELECT ifnull(NEW.uid, ''), ifnull(bkid, ''), CAST(NEW.nrt AS INTEGER) / 3600, count(*)
        FROM krecords WHERE ref_id = NEW.krid AND NEW.level >= 0 AND NEW.level < 15 AND
            typeof(NEW.nrt) IN ('integer', 'real') GROUP BY ifnull(bkid, '')
        ON CONFLICT (uid, bkid, hour) DO UPDATE SET krecords = krecords + excluded.krecords;
END;

CREATE TRIGGER memcount_mems_restate AFTER UPDATE OF kbid, level, df, nrt ON mems
WHEN OLD.uid IS NEW.uid AND OLD.krid IS NEW.krid AND (OLD.kbid IS NOT NEW.kbid OR
    OLD.level IS NOT NEW.level OR ifnull(OLD.df > 3, 0) IS NOT ifnull(NEW.df > 3, 0) OR
    CASE WHEN OLD.level >= 0 AND OLD.level < 15 AND typeof(OLD.nrt) IN ('integer', 'real')
        THEN CAST(OLD.nrt AS INTEGER) / 3600 END IS NOT
    CASE WHEN NEW.level >= 0 AND NEW.level < 15 AND typeof(NEW.nrt) IN ('integer', 'real')
        THEN CAST(NEW.nrt AS INTEGER) / 3600 END) AND NOT EXISTS (SELECT 1 FROM memcount_hold)
BEGIN
    UPDATE memcount_kbase_levels SET rows = rows - 1, difficult = difficult - ifnull(OLD.df > 3, 0)
        WHERE uid = ifnull(OLD.uid, '') AND kbid = ifnull(OLD.kbid, '') AND
            level = ifnull(OLD.level, 0);
    INSERT INTO memcount_kbase_levels (uid, kbid, level, rows, difficult)
        SELECT ifnull(NEW.uid, ''), ifnull(NEW.kbid, ''), ifnull(NEW.level, 0), 1,
               ifnull(NEW.df > 3, 0) WHERE 1
        ON CONFLICT (uid, kbid, level) DO UPDATE SET rows = rows + 1,
            difficult = difficult + excluded.difficult;
    UPDATE memcount_kbase_due SET rows = rows - 1
        WHERE uid = ifnull(OLD.uid, '') AND kbid = ifnull(OLD.kbid, '') AND
            hour = CAST(OLD.nrt AS INTEGER) / 3600 AND OLD.level >= 0 AND OLD.level < 15 AND
            typeof(OLD.nrt) IN ('integer', 'real');
    DELETE FROM memcount_kbase_due
        WHERE uid = ifnull(OLD.uid, '') AND kbid = ifnull(OLD.kbid, '') AND
            hour = CAST(OLD.nrt AS INTEGER) / 3600 AND rows = 0;
    INSERT INTO memcount_kbase_due (uid, kbid, hour, rows)
        SELECT ifnull(NEW.uid, ''), ifnull(NEW.kbid, ''), CAST(NEW.nrt AS INTEGER) / 3600, 1
        WHERE NEW.level >= 0 AND NEW.level < 15 AND typeof(NEW.nrt) IN ('integer', 'real')
        ON CONFLICT (uid, kbid, hour) DO UPDATE SET rows = rows + 1;
    -- The key's books are looked up once for the old state and the new.
    INSERT INTO memcount_book_levels (uid, bkid, level, rows, krecords, difficult)
        SELECT ifnull(NEW.uid, ''), b.bkid, s.level, s.sign, s.sign * b.n,
               s.sign * b.n * s.difficult
        FROM (SELECT ifnull(bkid, '') AS bkid, count(*) AS n FROM krecords
              WHERE ref_id = NEW.krid GROUP BY 1) AS b
        CROSS JOIN (SELECT ifnull(OLD.level, 0) AS level, -1 AS sign,
                           ifnull(OLD.df > 3, 0) AS difficult
                    UNION ALL SELECT ifnull(NEW.level, 0), 1, ifnull(NEW.df > 3, 0)) AS s
        WHERE 1
        ON CONFLICT (uid, bkid, level) DO UPDATE SET rows = rows + excluded.rows,
            krecords = krecords + excluded.krecords, difficult = difficult + excluded.difficult;
    INSERT INTO memcount_book_due (uid, bkid, hour, krecords)
        SELECT ifnull(NEW.uid, ''), b.bkid, s.hour, s.sign * b.n
        FROM (SELECT ifnull(bkid, '') AS bkid, count(*) AS n FROM krecords
              WHERE ref_id = NEW.krid GROUP BY 1) AS b
        CROSS JOIN (SELECT CAST(OLD.nrt AS INTEGER) / 3600 AS hour, -1 AS sign
                    WHERE OLD.level >= 0 AND OLD.level < 15 AND
                        typeof(OLD.nrt) IN ('integer', 'real')
                    UNION ALL SELECT CAST(NEW.nrt AS INTEGER) / 3600, 1
                    WHERE NEW.level >= 0 AND NEW.level < 15 AND
                        typeof(NEW.nrt) IN ('integer', 'real')) AS s
        WHERE 1
        ON CONFLICT (uid, bkid, hour) DO UPDATE SET krecords = krecords + excluded.krecords;
    DELETE FROM memcount_book_due
        WHERE uid = ifnull(OLD.uid, '') AND hour = CAST(OLD.nrt AS INTEGER) / 3600 AND
            krecords = 0 AND bkid IN (SELECT ifnull(bkid, '') FROM krecords WHERE ref_id = OLD.krid);
END;

-- While held: each row's contributions are noted instead.
CREATE TRIGGER memcount_mems_held_insert AFTER INSERT ON mems
WHEN EXISTS (SELECT 1 FROM memcount_hold)
BEGIN
    INSERT INTO memcount_pending (uid, kbid, krid, level, difficult, hour, sign)
        VALUES (ifnull(NEW.uid, ''), ifnull(NEW.kbid, ''), NEW.krid, ifnull(NEW.level, 0),
                ifnull(NEW.df > 3, 0),
                CASE WHEN NEW.level >= 0 AND NEW.level < 15 AND
                    typeof(NEW.nrt) IN ('integer', 'real') THEN CAST(NEW.nrt AS INTEGER) / 3600 END,
                1);
END;

CREATE TRIGGER memcount_mems_held_delete AFTER DELETE ON mems
WHEN EXISTS (SELECT 1 FROM memcount_hold)
BEGIN
    INSERT INTO memcount_pending (uid, kbid, krid, level, difficult, hour, sign)
        VALUES (ifnull(OLD.uid, ''), ifnull(OLD.kbid, ''), OLD.krid, ifnull(OLD.level, 0),
                ifnull(OLD.df > 3, 0),
                CASE WHEN OLD.level >= 0 AND OLD.level < 15 AND
                    typeof(OLD.nrt) IN ('integer', 'real') THEN CAST(OLD.nrt AS INTEGER) / 3600 END,
                -1);
END;

CREATE TRIGGER memcount_mems_held_update AFTER UPDATE OF uid, krid, kbid, level, df, nrt ON mems
WHEN (OLD.uid IS NOT NEW.uid OR OLD.krid IS NOT NEW.krid OR OLD.kbid IS NOT NEW.kbid OR
    OLD.level IS NOT NEW.level OR ifnull(OLD.df > 3, 0) IS NOT ifnull(NEW.df > 3, 0) OR
    CASE WHEN OLD.level >= 0 AND OLD.level < 15 AND typeof(OLD.nrt) IN ('integer', 'real')
        THEN CAST(OLD.nrt AS INTEGER) / 3600 END IS NOT
    CASE WHEN NEW.level >= 0 AND NEW.level < 15 AND typeof(NEW.nrt) IN ('integer', 'real')
        THEN CAST(NEW.nrt AS INTEGER) / 3600 END) AND EXISTS (SELECT 1 FROM memcount_hold)
BEGIN
    INSERT INTO memcount_pending (uid, kbid, krid, level, difficult, hour, sign)
        VALUES (ifnull(OLD.uid, ''), ifnull(OLD.kbid, ''), OLD.krid, ifnull(OLD.level, 0),
                ifnull(OLD.df > 3, 0),
                CASE WHEN OLD.level >= 0 AND OLD.level < 15 AND
                    typeof(OLD.nrt) IN ('integer', 'real') THEN CAST(OLD.nrt AS INTEGER) / 3600 END,
                -1),
               (ifnull(NEW.uid, ''), ifnull(NEW.kbid, ''), NEW.krid, ifnull(NEW.level, 0),
                ifnull(NEW.df > 3, 0),
                CASE WHEN NEW.level >= 0 AND NEW.level < 15 AND
                    typeof(NEW.nrt) IN ('integer', 'real') THEN CAST(NEW.nrt AS INTEGER) / 3600 END,
                1);
END;

-- A krecord joins its book's counts with the memory row of every user of the
-- file that has its key; the row counts once per book.
CREATE TRIGGER memcount_krecords_insert AFTER INSERT ON krecords
BEGIN
    INSERT INTO memcount_book_levels (uid, bkid, level, rows, krecords, difficult)
        SELECT m.uid, ifnull(NEW.bkid, ''), ifnull(m.level, 0),
               NOT EXISTS (SELECT 1 FROM krecords AS k WHERE k.ref_id = NEW.ref_id AND
                           ifnull(k.bkid, '') = ifnull(NEW.bkid, '') AND k.id <> NEW.id),
               1, ifnull(m.df > 3, 0)
        FROM mems AS m WHERE m.krid = NEW.ref_id AND
            m.uid IN (SELECT DISTINCT uid FROM memcount_kbase_levels)
        ON CONFLICT (uid, bkid, level) DO UPDATE SET rows = rows + excluded.rows,
            krecords = krecords + 1, difficult = difficult + excluded.difficult;
    INSERT INTO memcount_book_due (uid, bkid, hour, krecords)
        SELECT m.uid, ifnull(NEW.bkid, ''), CAST(m.nrt AS INTEGER) / 3600, 1
        FROM mems AS m WHERE m.krid = NEW.ref_id AND
            m.uid IN (SELECT DISTINCT uid FROM memcount_kbase_levels) AND
            m.level >= 0 AND m.level < 15 AND typeof(m.nrt) IN ('integer', 'real')
        ON CONFLICT (uid, bkid, hour) DO UPDATE SET krecords = krecords + 1;
END;

CREATE TRIGGER memcount_krecords_delete AFTER DELETE ON krecords
BEGIN
    INSERT INTO memcount_book_levels (uid, bkid, level, rows, krecords, difficult)
        SELECT m.uid, ifnull(OLD.bkid, ''), ifnull(m.level, 0),
               -NOT EXISTS (SELECT 1 FROM krecords AS k WHERE k.ref_id = OLD.ref_id AND
                            ifnull(k.bkid, '') = ifnull(OLD.bkid, '')),
               -1, -ifnull(m.df > 3, 0)
        FROM mems AS m WHERE m.krid = OLD.ref_id AND
            m.uid IN (SELECT DISTINCT uid FROM memcount_kbase_levels)
        ON CONFLICT (uid, bkid, level) DO UPDATE SET rows = rows + excluded.rows,
            krecords = krecords - 1, difficult = difficult + excluded.difficult;
    UPDATE memcount_book_due SET krecords = krecords - 1
        WHERE bkid = ifnull(OLD.bkid, '') AND (uid, hour) IN (
            SELECT m.uid, CAST(m.nrt AS INTEGER) / 3600 FROM mems AS m WHERE m.krid = OLD.ref_id AND
                m.uid IN (SELECT DISTINCT uid FROM memcount_kbase_levels) AND
                m.level >= 0 AND m.level < 15 AND typeof(m.nrt) IN ('integer', 'real'));
    DELETE FROM memcount_book_due
        WHERE bkid = ifnull(OLD.bkid, '') AND krecords = 0 AND (uid, hour) IN (
            SELECT m.uid, CAST(m.nrt AS INTEGER) / 3600 FROM mems AS m WHERE m.krid = OLD.ref_id AND
                m.uid IN (SELECT DISTINCT uid FROM memcount_kbase_levels));
END;

CREATE TRIGGER memcount_krecords_update AFTER UPDATE OF ref_id, bkid ON krecords
WHEN OLD.ref_id IS NOT NEW.ref_id OR OLD.bkid IS NOT NEW.bkid
BEGIN
    INSERT INTO memcount_book_levels (uid, bkid, level, rows, krecords, difficult)
        SELECT m.uid, ifnull(OLD.bkid, ''), ifnull(m.level, 0),
               -NOT EXISTS (SELECT 1 FROM krecords AS k WHERE k.ref_id = OLD.ref_id AND
                            ifnull(k.bkid, '') = ifnull(OLD.bkid, '')),
               -1, -ifnull(m.df > 3, 0)
        FROM mems AS m WHERE m.krid = OLD.ref_id AND
            m.uid IN (SELECT DISTINCT uid FROM memcount_kbase_levels)
        ON CONFLICT (uid, bkid, level) DO UPDATE SET rows = rows + excluded.rows,
            krecords = krecords - 1, difficult = difficult + excluded.difficult;
    UPDATE memcount_book_due SET krecords = krecords - 1
        WHERE bkid = ifnull(OLD.bkid, '') AND (uid, hour) IN (
            SELECT m.uid, CAST(m.nrt AS INTEGER) / 3600 FROM mems AS m WHERE m.krid = OLD.ref_id AND
                m.uid IN (SELECT DISTINCT uid FROM memcount_kbase_levels) AND
                m.level >= 0 AND m.level < 15 AND typeof(m.nrt) IN ('integer', 'real'));
    DELETE FROM memcount_book_due
        WHERE bkid = ifnull(OLD.bkid, '') AND krecords = 0 AND (uid, hour) IN (
            SELECT m.uid, CAST(m.nrt AS INTEGER) / 3600 FROM mems AS m WHERE m.krid = OLD.ref_id AND
                m.uid IN (SELECT DISTINCT uid FROM memcount_kbase_levels));
    INSERT INTO memcount_book_levels (uid, bkid, level, rows, krecords, difficult)
        SELECT m.uid, ifnull(NEW.bkid, ''), ifnull(m.level, 0),
               NOT EXISTS (SELECT 1 FROM krecords AS k WHERE k.ref_id = NEW.ref_id AND
                           ifnull(k.bkid, '') = ifnull(NEW.bkid, '') AND k.id <> NEW.id),
               1, ifnull(m.df > 3, 0)
        FROM mems AS m WHERE m.krid = NEW.ref_id AND
            m.uid IN (SELECT DISTINCT uid FROM memcount_kbase_levels)
        ON CONFLICT (uid, bkid, level) DO UPDATE SET rows = rows + excluded.rows,
            krecords = krecords + 1, difficult = difficult + excluded.difficult;
    INSERT INTO memcount_book_due (uid, bkid, hour, krecords)
        SELECT m.uid, ifnull(NEW.bkid, ''), CAST(m.nrt AS INTEGER) / 3600, 1
        FROM mems AS m WHERE m.krid = NEW.ref_id AND
            m.uid IN (SELECT DISTINCT uid FROM memcount_kbase_levels) AND
            m.level >= 0 AND m.level < 15 AND typeof(m.nrt) IN ('integer', 'real')
        ON CONFLICT (uid, bkid, hour) DO UPDATE SET krecords = krecords + 1;
END;

-- A book's study items (its krecords without decoration) are the same for
-- every user of the file: user_book_count_caches keeps them under the empty
-- user id, so that clearing a user's data leaves them in place.
CREATE UNIQUE INDEX IF NOT EXISTS memcount_book_items ON user_book_count_caches (bkid)
    WHERE uid = '';
-- The keys of a book that the memory counts of its study items cannot take
-- one for one: a key on several krecords of the book, on decoration rows
-- only, or missing. `krecords` counts the book's krecords of the key,
-- `items` those without decoration.
CREATE TABLE memcount_book_keys (
    bkid TEXT NOT NULL,
    ref_id TEXT,
    krecords INTEGER NOT NULL,
    items INTEGER NOT NULL
);
CREATE INDEX memcount_book_keys_bkid ON memcount_book_keys (bkid, ref_id);

CREATE TRIGGER memcount_krecords_items_insert AFTER INSERT ON krecords
BEGIN
    INSERT INTO user_book_count_caches (uid, bkid, count)
        SELECT '', ifnull(NEW.bkid, ''), ifnull(NEW.decoration, 0) = 0 WHERE 1
        ON CONFLICT (bkid) WHERE uid = '' DO UPDATE SET count = count + excluded.count;
    DELETE FROM memcount_book_keys
        WHERE bkid = ifnull(NEW.bkid, '') AND ref_id IS NEW.ref_id;
    INSERT INTO memcount_book_keys (bkid, ref_id, krecords, items)
        SELECT ifnull(NEW.bkid, ''), NEW.ref_id, count(*), sum(ifnull(decoration, 0) = 0)
        FROM krecords WHERE ref_id IS NEW.ref_id AND ifnull(bkid, '') = ifnull(NEW.bkid, '')
        HAVING count(*) > 1 OR sum(ifnull(decoration, 0) = 0) = 0 OR NEW.ref_id IS NULL;
END;

CREATE TRIGGER memcount_krecords_items_delete AFTER DELETE ON krecords
BEGIN
    UPDATE user_book_count_caches SET count = count - (ifnull(OLD.decoration, 0) = 0)
        WHERE uid = '' AND bkid = ifnull(OLD.bkid, '');
    DELETE FROM memcount_book_keys
        WHERE bkid = ifnull(OLD.bkid, '') AND ref_id IS OLD.ref_id;
    INSERT INTO memcount_book_keys (bkid, ref_id, krecords, items)
        SELECT ifnull(OLD.bkid, ''), OLD.ref_id, count(*), sum(ifnull(decoration, 0) = 0)
        FROM krecords WHERE ref_id IS OLD.ref_id AND ifnull(bkid, '') = ifnull(OLD.bkid, '')
        HAVING count(*) > 1 OR (count(*) > 0 AND (sum(ifnull(decoration, 0) = 0) = 0 OR
            OLD.ref_id IS NULL));
END;

CREATE TRIGGER memcount_krecords_items_update AFTER UPDATE OF ref_id, bkid, decoration ON krecords
WHEN OLD.ref_id IS NOT NEW.ref_id OR OLD.bkid IS NOT NEW.bkid OR
    (ifnull(OLD.decoration, 0) = 0) IS NOT (ifnull(NEW.decoration, 0) = 0)
BEGIN
    UPDATE user_book_count_caches SET count = count - (ifnull(OLD.decoration, 0) = 0)
        WHERE uid = '' AND bkid = ifnull(OLD.bkid, '');
    INSERT INTO user_book_count_caches (uid, bkid, count)
        SELECT '', ifnull(NEW.bkid, ''), ifnull(NEW.decoration, 0) = 0 WHERE 1
        ON CONFLICT (bkid) WHERE uid = '' DO UPDATE SET count = count + excluded.count;
    DELETE FROM memcount_book_keys
        WHERE (bkid = ifnull(OLD.bkid, '') AND ref_id IS OLD.ref_id) OR
            (bkid = ifnull(NEW.bkid, '') AND ref_id IS NEW.ref_id);
    INSERT INTO memcount_book_keys (bkid, ref_id, krecords, items)
        SELECT ifnull(OLD.bkid, ''), OLD.ref_id, count(*), sum(ifnull(decoration, 0) = 0)
        FROM krecords WHERE ref_id IS OLD.ref_id AND ifnull(bkid, '') = ifnull(OLD.bkid, '')
        HAVING count(*) > 1 OR (count(*) > 0 AND (sum(ifnull(decoration, 0) = 0) = 0 OR
            OLD.ref_id IS NULL));
    INSERT INTO memcount_book_keys (bkid, ref_id, krecords, items)
        SELECT ifnull(NEW.bkid, ''), NEW.ref_id, count(*), sum(ifnull(decoration, 0) = 0)
        FROM krecords WHERE ref_id IS NEW.ref_id AND ifnull(bkid, '') = ifnull(NEW.bkid, '')
        HAVING (OLD.ref_id IS NOT NEW.ref_id OR ifnull(OLD.bkid, '') <> ifnull(NEW.bkid, '')) AND
            (count(*) > 1 OR sum(ifnull(decoration, 0) = 0) = 0 OR NEW.ref_id IS NULL);
END;
