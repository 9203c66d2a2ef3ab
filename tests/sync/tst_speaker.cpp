// The pronunciation player: its queue on a fake player (only the latest
// request counts, 400 ms after a sound that plays, missing voices fetched
// through the downloader from the stand-in server, failures and cancels), and
// one playback through the real Phonon player.

#include "downloader.h"
#include "fakesoundplayer.h"
#include "mediafixture.h"
#include "speaker.h"
#include "vephononplayer.h"
#include "vesessioncontroller.h"
#include "vetestmain.h"

#include <QPointer>
#include <QSignalSpy>

#include <memory>

using namespace MediaFixture;

// Most tests follow one pattern: ask for a word, let the fake player finish or fail by hand, and
// look at which files were played. The fake makes the moment a sound ends a choice of the test.
class TestSpeaker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void laterRequestsWaitForTheSound();
    void missingVoiceIsFetchedAndPlayed();
    void newerRequestDropsTheOldArrival();
    void failedFetchDropsTheRequest();
    void pictureAnswersLeaveTheVoice();
    void cancelDropsTheWaitingRequest();
    void playerErrorFreesTheSpeaker();
    void installsAndDestroysOnce();
    void realPhononPlayer();

private:
    Speaker *speaker() { return Speaker::instance(); }
    // Null as long as the speaker has made no player, which happens with its first sound. Tests
    // use this to tell whether anything was played at all.
    FakeSoundPlayer *fake() { return dynamic_cast<FakeSoundPlayer *>(speaker()->player()); }
    // The local voice file of vocabulary krecord i (written when store).
    QString voiceOf(int i, bool store);
    // Handles the events already posted, and a few rounds more for those that post others. It
    // doesn't wait, so the pause between two sounds isn't over afterwards.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    std::unique_ptr<VeSyncServer> m_server;
    QList<QJsonObject> m_words;
};

void TestSpeaker::initTestCase()
{
    SyncFixture::setUpWorld();
    importEdition();
    m_words = krecords(false);
    // The failed fetch test uses the word at index 3.
    QVERIFY(m_words.size() >= 4);
    m_server.reset(new VeSyncServer);
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    AppPref::instance()->setServerDomain(m_server->baseUrl());
    // Without a speech service a 404 from the server is final, so a failed voice really fails.
    AppPref::instance()->setValue(QString::fromLatin1(VeKrecords::ttsServiceKey()), QString());
}

void TestSpeaker::init()
{
    // The old speaker goes first. The next call of speaker() makes a fresh one, which builds its
    // player with the factory set here.
    Speaker::destroyInstance();
    Speaker::setPlayerFactory([](QObject *owner) { return new FakeSoundPlayer(owner); });
    clearMedia();
    m_server->clearFaults();
    m_server->clearRequests();
    QTRY_VERIFY(VeSessionController::instance()->downloadQueue().isEmpty());
}

void TestSpeaker::cleanupTestCase()
{
    Speaker::destroyInstance();
    Downloader::release();
    m_server->stop();
}

QString TestSpeaker::voiceOf(int i, bool store)
{
    const VeKrecord k = VeKrecords::instance()->krecordByMongoId(id(m_words.at(i)));
    const QString path = AppPref::instance()->voiceDirForWrite() + Downloader::voicePath(k);
    // An empty path on a failed write can't match a played file, so the test fails at its
    // comparison.
    if (store && !writeFile(path, silentWav()))
        return QString();
    return path;
}

void TestSpeaker::laterRequestsWaitForTheSound()
{
    const QString a = voiceOf(0, true), b = voiceOf(1, true), c = voiceOf(2, true);
    speaker()->speakForMe(id(m_words[0]), 1);
    QVERIFY(fake());
    // A stored voice is handed to the player inside the call; the playing state follows a little
    // later.
    QCOMPARE(fake()->played, QStringList{a});
    QTRY_COMPARE(fake()->state(), Phonon::PlayingState);
    // The source's "loaded" report on the way did not end the sound.
    QCOMPARE(speaker()->currentId(), id(m_words[0]));

    speaker()->speakForMe(id(m_words[1]), 1);
    speaker()->speakForMe(id(m_words[2]), 1);
    // While a sound plays there is room for one waiting request. The third word takes the second
    // one's place, and so b is never played.
    QCOMPARE(speaker()->waitingRequests().size(), 1);
    QCOMPARE(speaker()->waitingRequests().first().first, id(m_words[2]));

    fake()->finish();
    // The end of the sound frees the speaker at once, though the waiting voice starts only after
    // the pause.
    QVERIFY(speaker()->currentId().isEmpty());
    settle();
    // Not at once: after a pause.
    QCOMPARE(fake()->played, QStringList{a});
    QTRY_COMPARE(fake()->played, (QStringList{a, c}));
    QVERIFY(!fake()->played.contains(b));
    QCOMPARE(speaker()->currentId(), id(m_words[2]));
}

void TestSpeaker::missingVoiceIsFetchedAndPlayed()
{
    const QString a = voiceOf(0, false);
    const VeKrecord k = VeKrecords::instance()->krecordByMongoId(id(m_words[0]));
    // The voice's path begins with a slash, and the server logs it without one.
    const QString serverPath = Downloader::voicePath(k).mid(1);
    speaker()->speakForMe(id(m_words[0]), 2);
    QCOMPARE(Downloader::instance()->inFlight().size(), 1);
    // Fetching needs no player, so none exists until the file has arrived.
    QCOMPARE(speaker()->player(), nullptr);
    QTRY_VERIFY(fake());
    QTRY_COMPARE(fake()->played, QStringList{a});
    QVERIFY(speaker()->waitingRequests().isEmpty());
    QCOMPARE(m_server->requests(QUrl::fromPercentEncoding(serverPath.toUtf8())).size(), 1);
}

void TestSpeaker::newerRequestDropsTheOldArrival()
{
    voiceOf(0, false);
    const QString b = voiceOf(1, true);
    QSignalSpy arrived(Downloader::instance(), &Downloader::downLoadFininshed);
    speaker()->speakForMe(id(m_words[0]), 1);
    speaker()->speakForMe(id(m_words[1]), 1);
    // The second word is stored and plays at once; the fetch for the first one doesn't hold it up.
    QCOMPARE(fake()->played, QStringList{b});
    QTRY_COMPARE(fake()->state(), Phonon::PlayingState);
    // With the speaker free again, nothing but the dropped request keeps the first word silent
    // when its file arrives.
    fake()->finish();
    QTRY_COMPARE(arrived.count(), 1);
    QCOMPARE(arrived.first().at(2).toBool(), true);
    // Twice the pause is long enough for a wrongly kept request to be played.
    QTest::qWait(2 * Speaker::kPauseMs);
    QCOMPARE(fake()->played, QStringList{b});
}

void TestSpeaker::failedFetchDropsTheRequest()
{
    const VeKrecord k = VeKrecords::instance()->krecordByMongoId(id(m_words[3]));
    const QString path = QUrl::fromPercentEncoding(Downloader::voicePath(k).mid(1).toUtf8());
    m_server->setStatusFault(path, 404);
    QSignalSpy arrived(Downloader::instance(), &Downloader::downLoadFininshed);
    speaker()->speakForMe(id(m_words[3]), 1);
    // The request waits while its voice is fetched, and the failed answer must take it away, or it
    // would block the queue.
    QCOMPARE(speaker()->waitingRequests().size(), 1);
    QTRY_COMPARE(arrived.count(), 1);
    QCOMPARE(arrived.first().at(2).toBool(), false);
    QVERIFY(speaker()->waitingRequests().isEmpty());
    settle();
    QCOMPARE(speaker()->player(), nullptr);
}

void TestSpeaker::pictureAnswersLeaveTheVoice()
{
    const QString a = voiceOf(0, false);
    m_server->setStallBody(QString());
    speaker()->speakForMe(id(m_words[0]), 1);
    // The test sends these answers itself, for the same krecord but with picture numbers. A voice
    // is answered with -1, so the speaker has to look at the number as well as the id; neither a
    // failed nor a good picture may touch the waiting voice.
    emit Downloader::instance()->downLoadFininshed(id(m_words[0]), 2, false);
    emit Downloader::instance()->downLoadFininshed(id(m_words[0]), 1, true);
    QCOMPARE(speaker()->waitingRequests().size(), 1);
    settle();
    QCOMPARE(speaker()->player(), nullptr);
    m_server->releaseStalls();
    m_server->clearFaults();
    QTRY_VERIFY(fake());
    QTRY_COMPARE(fake()->played, QStringList{a});
}

void TestSpeaker::cancelDropsTheWaitingRequest()
{
    voiceOf(0, false);
    QSignalSpy arrived(Downloader::instance(), &Downloader::downLoadFininshed);
    speaker()->speakForMe(id(m_words[0]), 1);
    // An empty id is enough: cancelling isn't tied to the word that was asked for.
    speaker()->cancelSpeakForMe(QString(), 0);
    QVERIFY(speaker()->waitingRequests().isEmpty());
    // The download goes on after the cancel and its answer still arrives. It must find no request
    // to play.
    QTRY_COMPARE(arrived.count(), 1);
    QTest::qWait(2 * Speaker::kPauseMs);
    QCOMPARE(speaker()->player(), nullptr);

    // While a sound plays: it stops, and nothing follows it.
    const QString b = voiceOf(1, true);
    voiceOf(2, true);
    speaker()->speakForMe(id(m_words[1]), 1);
    QTRY_COMPARE(fake()->state(), Phonon::PlayingState);
    speaker()->speakForMe(id(m_words[2]), 1);
    speaker()->cancelSpeakForMe(QString(), 0);
    // The sound stops inside the call, and the waiting third word goes with it.
    QCOMPARE(fake()->state(), Phonon::StoppedState);
    QVERIFY(speaker()->currentId().isEmpty());
    QTest::qWait(2 * Speaker::kPauseMs);
    QCOMPARE(fake()->played, QStringList{b});
}

void TestSpeaker::playerErrorFreesTheSpeaker()
{
    const QString a = voiceOf(0, true), b = voiceOf(1, true);
    speaker()->speakForMe(id(m_words[0]), 1);
    QTRY_COMPARE(fake()->state(), Phonon::PlayingState);
    speaker()->speakForMe(id(m_words[1]), 1);
    // An error ends the sound just as its natural end does, so the waiting word follows after the
    // pause.
    fake()->fail();
    QVERIFY(speaker()->currentId().isEmpty());
    QTRY_COMPARE(fake()->played, (QStringList{a, b}));

    // A player in another state than playing gives way at once.
    QTRY_COMPARE(fake()->state(), Phonon::PlayingState);
    fake()->fail();
    const QString c = voiceOf(2, true);
    speaker()->speakForMe(id(m_words[2]), 1);
    // No wait stands before this check: after an error with nothing playing, a new request skips
    // the pause.
    QCOMPARE(fake()->played, (QStringList{a, b, c}));
}

void TestSpeaker::installsAndDestroysOnce()
{
    // The guarded pointer turns null when the object is deleted, which shows that
    // destroyInstance() deletes at once and not later in the event loop.
    QPointer<Speaker> s = speaker();
    QCOMPARE(SpeakerInterface::instance(), static_cast<SpeakerInterface *>(s.data()));
    Speaker::destroyInstance();
    QVERIFY(s.isNull());
    QCOMPARE(SpeakerInterface::instance(), nullptr);
    Speaker::destroyInstance();
    // Calls of the panels without a speaker go nowhere.
    SpeakerInterface::speak(id(m_words[0]), 1);
    SpeakerInterface::cancel(id(m_words[0]), 1);
}

void TestSpeaker::realPhononPlayer()
{
    // An empty factory brings back the speaker's own choice of player. It has to be set before the
    // first word, because the player is made then.
    Speaker::setPlayerFactory(Speaker::PlayerFactory());
    if (!VePhononPlayer::hasBackend())
        QSKIP("Phonon has no back-end here");
    voiceOf(0, true);
    speaker()->speakForMe(id(m_words[0]), 1);
    VeSoundPlayer *player = speaker()->player();
    QVERIFY(player);
    QVERIFY(!dynamic_cast<FakeSoundPlayer *>(player));
    QList<Phonon::State> states;
    connect(player, &VeSoundPlayer::stateChanged, this,
            [&states](Phonon::State s, Phonon::State) { states << s; });
    // An error is accepted too, since a machine with a back-end may still have no working sound
    // output.
    QTRY_VERIFY_WITH_TIMEOUT(
        states.contains(Phonon::PlayingState) || states.contains(Phonon::ErrorState), 15000);
    // Freed by the sound's end (or its error), not by the source's loading.
    QTRY_VERIFY_WITH_TIMEOUT(speaker()->currentId().isEmpty(), 15000);
    // When the sound did play, the first change recorded is the one to the stopped state, reported
    // on loading. It must not have been taken for the end of the sound.
    if (states.contains(Phonon::PlayingState))
        QCOMPARE(states.first(), Phonon::StoppedState);
    // The player reports into a local list, so the speaker is destroyed before that list goes out
    // of scope.
    Speaker::destroyInstance();
}

VE_TEST_MAIN(TestSpeaker)
#include "tst_speaker.moc"
