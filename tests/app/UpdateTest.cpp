// The update check against a local https server: php -S behind a TLS front, with an authority,
// a server certificate and a signing key all made by the test.

#include "access/tunnel/TunnelClient.h"
#include "app/mainwindow/CheckUpdateThread.h"
#include "app/base/DialogRegistry.h"
#include "app/mainwindow/HTTPThread.h"
#include "app/base/MainAction.h"
#include "app/mainwindow/MainDialogs.h"
#include "app/mainwindow/UpdateInfo.h"
#include "app/mainwindow/UpdateSignature.h"
#include "app/mainwindow/WMain.h"
#include "app/mainwindow/DInstallUpdate.h"
#include "settings/UpdateFolder.h"
#include "tests/access/tunnel/RelayServer.h"
#include "tests/app/ClientFixture.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/HookGuards.h"
#include "tests/support/PreferencesFixture.h"
#include "tests/support/TlsFront.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>

namespace vx::test {
namespace {

using namespace Qt::StringLiterals;

// Tests the update path in layers: reading version files and release notes, naming the downloaded
// file, the HTTP thread, and last the dialog and the start-up check in a main window. The
// fixture's tests share one web root and write into it the documents that the program then
// fetches. PointTo puts the address of the version file where the program reads it, and Check
// opens the dialog and acts on it from a timer. The router answers the paths that need odd
// behaviour; for the others it returns false, which makes php -S serve the plain file.
constexpr auto Router = R"(<?php
$path = parse_url($_SERVER['REQUEST_URI'], PHP_URL_PATH);
if ($path === '/missing') {
    $hits = __DIR__ . '/hits';
    file_put_contents($hits, (string)((int)@file_get_contents($hits) + 1));
    http_response_code(404);
    echo 'not here';
    return true;
}
if ($path === '/to-http') {
    header('Location: http://127.0.0.1:' . $_SERVER['SERVER_PORT'] . '/pad.xml', true, 302);
    return true;
}
if (str_starts_with($path, '/to-http/')) {
    header('Location: http://127.0.0.1:' . $_SERVER['SERVER_PORT'] . substr($path, 8), true, 302);
    return true;
}
// The file's bytes under a Content-Length that is 100 too many or 10 too few.
if (preg_match('#^/(short|long)(/.*)$#', $path, $m)) {
    $body = file_get_contents(__DIR__ . $m[2]);
    header('Content-Length: ' . (strlen($body) + ($m[1] === 'short' ? 100 : -10)));
    echo $body;
    return true;
}
if (str_starts_with($path, '/trickle')) {
    header('Content-Length: 1000000');
    for ($i = 0; $i < 1000 && !connection_aborted(); $i++) {
        echo str_repeat('x', 1000);
        flush();
        usleep(100000);
    }
    return true;
}
return false;
)";

// Builds a version file. Part i of the version goes into the i-th element name, so "1.2.3" gives
// Major, Minor and Patch but no Build element, and more than four parts would run past the names.
// The addresses are put in unescaped and must hold no XML special characters.
QByteArray Pad(const QString &version, const QString &feed = {}, const QString &download = {})
{
    const QStringList parts = version.split(u'.');
    QString xml = u"<?xml version=\"1.0\"?>\n<XML_DIZ_INFO><Program_Info>"_s;
    const char *names[] = {"Major", "Minor", "Patch", "Build"};
    for (int i = 0; i < parts.size(); ++i)
        xml += u"<Program_Version_%1>%2</Program_Version_%1>"_s.arg(QLatin1StringView(names[i]), parts[i]);
    xml += u"</Program_Info><Web_Info><News_URLs><RSS_URL>%1</RSS_URL></News_URLs>"
           u"<Download_URLs><Primary_Download_URL>%2</Primary_Download_URL></Download_URLs></Web_Info></XML_DIZ_INFO>"_s
               .arg(feed, download);
    return xml.toUtf8();
}

// Builds a feed with one item per title, in the order given. The items share the description "one;
// two", which the release notes are expected to show as two lines. Titles go in unescaped.
QByteArray Feed(const QStringList &titles)
{
    QByteArray rss = "<rss><channel><title>Changes</title>";
    for (const QString &title : titles)
        rss += "<item><title>" + title.toUtf8() + "</title><description>one; two</description></item>";
    return rss + "</channel></rss>";
}

// The static members are made once for the suite, while the window and the saved probe belong to a
// single test. Because the web root outlives a test, files served by one are still there for the
// next, so a test has to write or remove what it depends on.
class UpdateTest : public PreferencesFixture {
protected:
    static void SetUpTestSuite()
    {
        // Cancelled and refused downloads close connections early, and a write to such a socket
        // would otherwise end the whole test process.
        std::signal(SIGPIPE, SIG_IGN);
        root = new QTemporaryDir;
        QFile router(root->filePath(u"router.php"_s));
        router.open(QIODevice::WriteOnly);
        router.write(Router);
        router.close();
        authority = new Issued(MakeCertificate("Vellomarix Test CA"));
        // A client compares the host in the address with these alternative names, so both the
        // number and localhost are listed.
        server = new Issued(MakeCertificate("127.0.0.1", authority, "IP:127.0.0.1,DNS:localhost"));
        // This authority did not issue the server's certificate, so a client that knows only this
        // one must reject the connection.
        other = new Issued(MakeCertificate("Another CA"));
        ASSERT_TRUE(WritePem(authority->Cert.get(), root->filePath(u"ca.pem"_s)));
        ASSERT_TRUE(WritePem(other->Cert.get(), root->filePath(u"other.pem"_s)));
        RelaySettings settings;
        settings.Root = root->path();
        settings.Router = root->filePath(u"router.php"_s);
        settings.Workers = 4;
        settings.Servers = std::nullopt; // no relay here: no database servers to name
        php = new Relay(settings);
        front = new TlsFront(*server, php->Port());

        // The signing key; the program trusts its public half.
        EVP_PKEY_CTX *context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_keygen(context, &signer);
        EVP_PKEY_CTX_free(context);
        // A raw Ed25519 public key is 32 bytes long. The length goes in as the room available and
        // comes back as the bytes written.
        QByteArray pub(32, '\0');
        size_t length = 32;
        EVP_PKEY_get_raw_public_key(signer, reinterpret_cast<unsigned char *>(pub.data()), &length);
        SetUpdatePublicKey(pub);
    }
    static void TearDownTestSuite()
    {
        SetUpdatePublicKey({});
        // From here on things go in the reverse order of their making: the front was built on the
        // server certificate and php's port, and php runs from files in the root directory.
        EVP_PKEY_free(signer);
        delete front;
        delete php;
        delete other;
        delete server;
        delete authority;
        delete root;
    }

    void SetUp() override
    {
        PreferencesFixture::SetUp();
        // Cached files then land in this test's own directory, apart from the user's and from
        // those of other tests.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir_.filePath(u"cache"_s)));
        // The server's certificate comes from the test's own authority, so without this file the
        // https requests would fail.
        tunnel::SetCertificateAuthorityFile(root->filePath(u"ca.pem"_s));
        // A fixed answer keeps the check independent of the machine's real network. The call hands
        // back the former probe, which TearDown restores.
        previousProbe_ = SetInternetProbe([]() -> std::optional<bool> { return true; });
        RegisterMainDialogs();
    }
    // Watchers still waiting for a dialog are dropped first, so that none fires while the window
    // and the dialogs are taken down. The probe and the authority file are process-wide settings
    // and go back last.
    void TearDown() override
    {
        DropPendingWhenShown();
        main_.reset();
        FreeDialogs();
        for (const QString &name : {u"DOptions"_s, u"DSplash"_s, u"DInstallUpdate"_s})
            UnregisterDialog(name);
        SetInternetProbe(previousProbe_);
        tunnel::SetCertificateAuthorityFile(QString());
    }

    // Adds the slash itself, so paths are given without a leading one: "missing" reaches the
    // router as /missing.
    static QString Url(const QString &path) { return front->Origin() + u'/' + path; }
    // Replaces a file of the same name, and empty bytes leave an empty file. A failed ASSERT here
    // returns from this helper only; the test itself goes on.
    static void Serve(const QString &name, const QByteArray &bytes)
    {
        QFile file(root->filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Writes name.sig next to the file. What is signed is the raw 32-byte SHA-256 digest of the
    // bytes, not the bytes themselves. Since bytes and key are passed in, a test can serve a
    // signature that belongs to other content or to another key.
    static void Sign(const QString &name, const QByteArray &bytes, EVP_PKEY *key = signer)
    {
        const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        QByteArray signature(64, '\0');
        size_t length = 64;
        EVP_MD_CTX *context = EVP_MD_CTX_new();
        // The digest argument has to be null: Ed25519 hashes internally and signs in one call,
        // giving 64 bytes.
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key);
        EVP_DigestSign(context, reinterpret_cast<unsigned char *>(signature.data()), &length,
                       reinterpret_cast<const unsigned char *>(digest.constData()), size_t(digest.size()));
        EVP_MD_CTX_free(context);
        Serve(name + u".sig"_s, signature);
    }
    // The program's own file naming the version file's address.
    void PointTo(const QString &padPath)
    {
        WriteFile(Prog(u"vellomarix-pad.xml"_s),
                  ("<XML_DIZ_INFO><Web_Info><Application_URLs><Application_XML_File_URL>" + Url(padPath).toUtf8() +
                   "</Application_XML_File_URL></Application_URLs></Web_Info></XML_DIZ_INFO>")
                      .toStdString());
    }
    void Start()
    {
        main_ = std::make_unique<TestMain>(setup_);
        SendMessage(main_.get(), CM_CHANGEPREFERENCES);
    }
    // Opens the dialog through the help menu; look runs once the check is over and Finish is on.
    // Polled without waiting inside: the dialog's own check runs nested event loops.
    void Check(const std::function<void(TDInstallUpdate *)> &look = {})
    {
        // The watcher has to be in place before the action is triggered, since the dialog's life
        // is spent inside that call.
        WhenShown<TDInstallUpdate>([look](TDInstallUpdate *d) {
            // As a child of the dialog the timer cannot outlive it; the object name lets a
            // left-over one be found after the call.
            auto *poll = new QTimer(d);
            poll->setObjectName(u"vxCheckPoll"_s);
            // Shared with the lambda, which goes on running after this callback has returned.
            auto clock = std::make_shared<QElapsedTimer>();
            clock->start();
            poll->setInterval(20);
            QObject::connect(poll, &QTimer::timeout, d, [poll, d, look, clock] {
                // A dialog that has closed by itself, after a message box for instance, ends the
                // polling without calling look.
                if (!d->isVisible()) {
                    poll->deleteLater();
                    return;
                }
                // Finish being enabled is the sign that a newer version was found. Up to a minute
                // is allowed for it, then the test fails instead of hanging.
                if (!d->FBOk->isEnabled() && clock->elapsed() < 60000)
                    return;
                // Stopped before look runs: look clicks buttons that can start nested event loops,
                // in which this timer would fire again.
                poll->stop();
                poll->deleteLater();
                if (!d->FBOk->isEnabled())
                    ADD_FAILURE() << "the check never ended";
                else if (look)
                    look(d);
                // Closes a dialog that look left open, so that the trigger call can come back.
                if (d->isVisible())
                    QTest::mouseClick(d->FBCancel, Qt::LeftButton);
            });
            poll->start();
        });
        ASSERT_TRUE(main_->Action(u"aHUpdate"_s)->isEnabled());
        main_->Action(u"aHUpdate"_s)->trigger();
        // A check that ended before its watchers saw it leaves them behind.
        DropPendingWhenShown();
        // The dialog object can still exist after it was closed, and a poll left on it would act
        // on the dialog of the next Check.
        if (QDialog *dialog = Dialog(u"DInstallUpdate"_s))
            qDeleteAll(dialog->findChildren<QTimer *>(u"vxCheckPoll"_s));
    }
    // Hidden adds dot files, and System adds broken links and special files, so that a temporary
    // left-over of any such kind makes the list non-empty.
    QStringList UpdateFiles() const
    {
        return QDir(UpdateFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    static inline QTemporaryDir *root = nullptr;
    static inline Issued *authority = nullptr, *server = nullptr, *other = nullptr;
    static inline Relay *php = nullptr;
    static inline TlsFront *front = nullptr;
    static inline EVP_PKEY *signer = nullptr;
    std::unique_ptr<TWMain> main_;
    TInternetProbe previousProbe_ = nullptr;
};

// ---- Reading the documents ----------------------------------------------------------------

TEST(UpdateInfo, VersionFilesAndReleaseNotes)
{
    EXPECT_FALSE(ParsePADFile(Pad(u"1.2.3"_s))); // no build
    // All four parts are present here, but a major version of 0 is refused.
    EXPECT_FALSE(ParsePADFile(Pad(u"0.2.3.4"_s)));
    EXPECT_FALSE(ParsePADFile(Pad(u"1.2.3.4"_s).replace("\n<XML_DIZ_INFO>", "\n<!DOCTYPE XML_DIZ_INFO [<!ENTITY a \"1\">]>\n<XML_DIZ_INFO>")));
    const std::optional<TPadInfo> pad = ParsePADFile(Pad(u"1.3.0.7"_s, u"https://h/f"_s, u"https://h/s.run"_s));
    ASSERT_TRUE(pad);
    EXPECT_EQ(pad->VersionText(), u"1.3  (Build 0.7)"_s);
    EXPECT_EQ(pad->RSSURL, u"https://h/f"_s);
    EXPECT_EQ(pad->DownloadURL, u"https://h/s.run"_s);

    // A patch of 150 stays below the next minor; the encoded number would not.
    EXPECT_LT((TVersion{1, 2, 150, 0}), (TVersion{1, 3, 0, 0}));
    EXPECT_GT(EncodeVersion(1, 2, 150, 0), EncodeVersion(1, 3, 0, 0));

    const TVersion running{1, 2, 3, 4};
    const TReleaseNotes notes = LoadReleaseNotes(
        Feed({u"Version 1.2, Build 3.4"_s, u"Version 1.3, Build 0.1"_s, u"Version 1.1, Build 9.9"_s}), running,
        u"Bugfixes"_s);
    EXPECT_EQ(notes.Title, u"Changes"_s);
    EXPECT_EQ(notes.Text, u"Version 1.3, Build 0.1:\none\ntwo\n\n"_s);
    // With no newer entry the text passed as the last argument stands in.
    EXPECT_EQ(LoadReleaseNotes(Feed({u"Version 1.2, Build 3.4"_s}), running, u"Bugfixes"_s).Text, u"Bugfixes\n"_s);
}

TEST_F(UpdateTest, NumberedNamesInThePrivateFolder)
{
    QString first, second, third;
    // The query part of the address must not end up in the file name.
    const int a = CreateUpdateFile(u"https://h/dl/setup.run?x=1"_s, first);
    const int b = CreateUpdateFile(u"https://h/dl/setup.run"_s, second);
    const int c = CreateUpdateFile(u"https://h/dl/setup.run"_s, third);
    for (int fd : {a, b, c})
        EXPECT_GE(fd, 0);
    // Closed only after the names were handed out; the files themselves stay, and it is they that
    // make the later names count up.
    for (int fd : {a, b, c})
        ::close(fd);
    EXPECT_EQ(first, UpdateFolder() + u"setup.run"_s);
    // The number goes between the base name and the extension, and counting starts at 2.
    EXPECT_EQ(second, UpdateFolder() + u"setup (2).run"_s);
    EXPECT_EQ(third, UpdateFolder() + u"setup (3).run"_s);
    // Qt's permission flags use one hexadecimal digit per class, 0x0070 for the group and 0x0007
    // for others, so this mask is not an octal file mode.
    EXPECT_EQ(QFileInfo(UpdateFolder()).permissions() & 0x0077, 0); // no group or other rights

    // A link in the folder is never followed.
    ASSERT_TRUE(QFile::remove(first));
    // The link's target does not exist, so a plain test for existence would call the name free,
    // and creating the file through it would make "elsewhere". The link has to count as taken;
    // with (2) and (3) present, the next name is (4).
    ASSERT_TRUE(QFile::link(dir_.filePath(u"elsewhere"_s), first));
    QString fourth;
    ::close(CreateUpdateFile(u"https://h/setup.run"_s, fourth));
    EXPECT_EQ(fourth, UpdateFolder() + u"setup (4).run"_s);
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath(u"elsewhere"_s)));
}

// ---- The transport ------------------------------------------------------------------------

struct Fetched {
    // The HTTP status of the last answer, or THTTPThread::Failed when there was no usable one.
    int result;
    int attempts;
    // Bytes handed on and not taken back by a reset.
    qint64 bytes;
    THTTPThread::TFailure failure;
};

// Runs one request to its end and gathers the outcome. The first callback counts the bytes; the
// second sets the count back to 0, so that a dropped attempt adds nothing. Both write to a local
// by reference, which works because Wait returns before the count is read.
Fetched Fetch(const QString &url, qint64 cap = THTTPThread::DocumentCap)
{
    qint64 bytes = 0;
    THTTPThread thread(url, cap, [&bytes](const char *, size_t size) {
        bytes += qint64(size);
        return true;
    }, [&bytes] { bytes = 0; });
    thread.Start();
    thread.Wait();
    return {thread.Result(), thread.Attempts(), bytes, thread.Failure()};
}

TEST_F(UpdateTest, ErrorPagesAreAskedThreeTimesAndUnsafeAnswersRefused)
{
    Serve(u"pad.xml"_s, Pad(u"1.2.3.4"_s));
    // 2 << 20 is 2,097,152 bytes, meant to exceed the default cap for documents.
    Serve(u"big.xml"_s, QByteArray(2 << 20, 'x'));
    // The router adds to the count it finds, and other tests ask for the same path, so the counter
    // has to start from nothing.
    QFile::remove(root->filePath(u"hits"_s));
    const Fetched missing = Fetch(Url(u"missing"_s));
    EXPECT_EQ(missing.result, 404);
    EXPECT_EQ(missing.attempts, 3);
    QFile hits(root->filePath(u"hits"_s));
    ASSERT_TRUE(hits.open(QIODevice::ReadOnly));
    // The server's own count confirms the number of attempts that the thread reports.
    EXPECT_EQ(hits.readAll(), "3");

    const Fetched good = Fetch(Url(u"pad.xml"_s));
    EXPECT_EQ(good.result, 200);
    EXPECT_EQ(good.bytes, Pad(u"1.2.3.4"_s).size());
    EXPECT_EQ(good.failure, THTTPThread::fiNone);

    // An empty authorityFile keeps the test's own authority; only the last row swaps it, leaving
    // the address a good one.
    const struct {
        const char *what;
        QString url;
        QString authorityFile;
        THTTPThread::TFailure failure;
    } refused[] = {
        {"a closed port", u"https://127.0.0.1:%1/pad.xml"_s.arg(FreePort()), {}, THTTPThread::fiOther},
        {"plain http", u"http://127.0.0.1:%1/pad.xml"_s.arg(php->Port()), {}, THTTPThread::fiAddress},
        {"a redirect to http", Url(u"to-http"_s), {}, THTTPThread::fiAddress},
        {"a version file over its cap", Url(u"big.xml"_s), {}, THTTPThread::fiSize},
        {"fewer bytes than announced", Url(u"short/pad.xml"_s), {}, THTTPThread::fiSize},
        {"more bytes than announced", Url(u"long/pad.xml"_s), {}, THTTPThread::fiSize},
        {"another authority's certificate", Url(u"pad.xml"_s), root->filePath(u"other.pem"_s), THTTPThread::fiOther},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.what);
        if (!r.authorityFile.isEmpty())
            tunnel::SetCertificateAuthorityFile(r.authorityFile);
        const Fetched fetched = Fetch(r.url);
        EXPECT_EQ(fetched.result, THTTPThread::Failed);
        // Unlike the 404, these refusals are final: asking again is not expected.
        EXPECT_EQ(fetched.attempts, 1);
        // Some rows do get a body from the server, so whatever was passed on before the failure
        // has to be taken back.
        EXPECT_EQ(fetched.bytes, 0);
        EXPECT_EQ(fetched.failure, r.failure);
        // Put back inside the loop, so that neither a later row nor a later test runs with the
        // other authority.
        tunnel::SetCertificateAuthorityFile(root->filePath(u"ca.pem"_s));
    }
}

// ---- The dialog ---------------------------------------------------------------------------

TEST_F(UpdateTest, TheCheckTellsWhatItFound)
{
    Serve(u"equal.xml"_s, Pad(u"1.2.3.4"_s));
    Serve(u"nobuild.xml"_s, Pad(u"1.3.0"_s));
    Serve(u"newer.xml"_s, Pad(u"1.3.0.0"_s, Url(u"feed.xml"_s), Url(u"setup.sh"_s)));
    Serve(u"feed.xml"_s, Feed({u"Version 1.2, Build 3.4"_s, u"Version 1.3, Build 0.0"_s, u"Version 1.0, Build 0.0"_s}));
    Start();
    const struct {
        const char *pad;
        QString box;
    } boxes[] = {
        {"equal.xml", u"Your version is already up-to-date."_s},
        {"nobuild.xml", u"It was not possible the check the current version."_s},
        {"missing", u"It was not possible the check the current version."_s},
    };
    for (const auto &b : boxes) {
        SCOPED_TRACE(b.pad);
        // Written while the window is already open: each check has to read the address anew.
        PointTo(QString::fromLatin1(b.pad));
        QStringList texts;
        MsgBoxHookGuard hook([&texts](const QString &text, const QString &, int) {
            texts.append(text);
            return IDOK;
        });
        // Check calls this only once Finish is enabled, so in these three cases being called at
        // all is the failure.
        Check([](TDInstallUpdate *) { ADD_FAILURE() << "Finish was offered"; });
        EXPECT_EQ(texts, QStringList{b.box});
    }

    PointTo(u"newer.xml"_s);
    // Without this flag the expectations in the lambda would be skipped silently if the dialog
    // never got that far.
    bool looked = false;
    Check([&looked](TDInstallUpdate *d) {
        looked = true;
        EXPECT_EQ(d->FVersionInfo->text(), u"Loading version information: 1.3  (Build 0.0)"_s);
        EXPECT_TRUE(d->FBUpdateInfos->isEnabled());
        QTest::mouseClick(d->FBUpdateInfos, Qt::LeftButton);
        EXPECT_TRUE(d->FUpdateInfos->isVisible());
        EXPECT_EQ(d->FUpdateInfos->toPlainText(), u"Version 1.3, Build 0.0:\none\ntwo\n\n"_s);
    });
    EXPECT_TRUE(looked);
    EXPECT_EQ(main_->Preferences().UpdateChecked().date(), QDate::currentDate());
}

TEST_F(UpdateTest, WithoutAnAddressNothingIsSent)
{
    Start();
    QStringList texts;
    MsgBoxHookGuard hook([&texts](const QString &text, const QString &, int) {
        texts.append(text);
        return IDOK;
    });
    // The front counts accepted connections, so an unchanged number shows that no request reached
    // it, not even a failed one.
    const int before = front->Accepted();
    Check();
    EXPECT_EQ(texts, QStringList{u"It was not possible the check the current version."_s});
    EXPECT_EQ(front->Accepted(), before);
    EXPECT_FALSE(main_->Action(u"aHHomepage"_s)->isEnabled());
    EXPECT_FALSE(main_->Action(u"aHForum"_s)->isEnabled());
}

TEST_F(UpdateTest, OnlyASignedSetupProgramRunsAndEachRefusalSaysWhy)
{
    const QString marker = dir_.filePath(u"ran"_s);
    // The script's only effect is to create the marker file, so the marker tells whether it was
    // run.
    const QByteArray script = "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n";
    Serve(u"setup.sh"_s, script);
    Start();
    // The program is to end itself only after the setup program was started, which shows as one
    // trigger of the exit action.
    QSignalSpy exits(main_->Action(u"aFExit"_s), &QAction::triggered);
    const auto install = [this](const QString &download) {
        Serve(u"pad.xml"_s, Pad(u"2.0.0.0"_s, {}, download));
        PointTo(u"pad.xml"_s);
        Check([](TDInstallUpdate *d) { QTest::mouseClick(d->FBOk, Qt::LeftButton); });
    };

    // A second key of the same type, whose public half the program does not know.
    EVP_PKEY *stranger = nullptr;
    EVP_PKEY_CTX *context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(context);
    EVP_PKEY_keygen(context, &stranger);
    EVP_PKEY_CTX_free(context);
    QByteArray changed = script;
    // The script ends in a quote and a line feed, so size - 2 is the closing quote: one byte
    // differs and the length stays the same.
    changed[changed.size() - 2] = 'X';

    const QString signature = u"The setup program was not started: its signature is missing or does not match it, "
                              u"so its origin could not be checked."_s;
    const QString address = u"The setup program was not downloaded: its address is not an https address, or the "
                            u"server redirected it to one that is not."_s;
    const QString size = u"The setup program was not started: the server sent more or fewer bytes than it "
                         u"announced, or more than a setup program may have."_s;
    // The script served is the same throughout. The first five rows spoil the signature; the
    // others carry a good one, so their refusal can come only from the address or the byte count.
    const struct {
        const char *what;
        std::function<void()> serve; // the signature beside setup.sh
        QString download;
        QString message;
    } refusals[] = {
        {"no signature", [] { QFile::remove(root->filePath(u"setup.sh.sig"_s)); }, Url(u"setup.sh"_s), signature},
        {"another key", [&] { Sign(u"setup.sh"_s, script, stranger); }, Url(u"setup.sh"_s), signature},
        {"a signature of other bytes", [&] { Sign(u"setup.sh"_s, changed); }, Url(u"setup.sh"_s), signature},
        {"an empty signature", [] { Serve(u"setup.sh.sig"_s, {}); }, Url(u"setup.sh"_s), signature},
        {"an oversized signature", [] { Serve(u"setup.sh.sig"_s, QByteArray(5000, 'A')); }, Url(u"setup.sh"_s),
         signature},
        {"an http address", [&] { Sign(u"setup.sh"_s, script); },
         u"http://127.0.0.1:%1/setup.sh"_s.arg(php->Port()), address},
        {"a redirect to http", [&] { Sign(u"setup.sh"_s, script); }, Url(u"to-http/setup.sh"_s), address},
        {"fewer bytes than announced", [&] { Sign(u"setup.sh"_s, script); }, Url(u"short/setup.sh"_s), size},
        {"more bytes than announced", [&] { Sign(u"setup.sh"_s, script); }, Url(u"long/setup.sh"_s), size},
    };
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.what);
        r.serve();
        QStringList texts;
        MsgBoxHookGuard hook([&texts](const QString &text, const QString &, int style) {
            EXPECT_EQ(style, MB_OK | MB_ICONERROR);
            texts.append(text);
            return IDOK;
        });
        install(r.download);
        // Gives a script started by mistake, or a late exit, time to show before the checks below.
        QTest::qWait(100);
        EXPECT_EQ(texts, QStringList{r.message});
        EXPECT_FALSE(QFileInfo::exists(marker));
        // A refused download must leave neither a file in the folder nor a path in the
        // preferences, or a later step could pick it up.
        EXPECT_EQ(UpdateFiles(), QStringList());
        EXPECT_EQ(main_->Preferences().GetSetupProgram(), QString());
        EXPECT_EQ(exits.count(), 0);
    }
    // Only now, because a row of the table signs with this key when its turn comes.
    EVP_PKEY_free(stranger);

    // Signed: it runs, and the program ends.
    Sign(u"setup.sh"_s, script);
    install(Url(u"setup.sh"_s));
    // The script runs as a process of its own, so the marker may appear some time after install
    // has returned.
    EXPECT_TRUE(Eventually(5000, [&] { return QFileInfo::exists(marker); }));
    EXPECT_TRUE(Eventually(2000, [&] { return exits.count() == 1; }));
    EXPECT_TRUE(IsUpdateFile(main_->Preferences().GetSetupProgram()));
}

TEST_F(UpdateTest, CancelDuringTheDownloadLeavesNoFile)
{
    // The router announces 1,000,000 bytes and sends 1000 every tenth of a second, about 100
    // seconds in all. After the 500 ms below, only some 5000 have come.
    Serve(u"pad.xml"_s, Pad(u"2.0.0.0"_s, {}, Url(u"trickle/setup.run"_s)));
    PointTo(u"pad.xml"_s);
    Start();
    Check([](TDInstallUpdate *d) {
        // Set before Finish is pressed, because that click may not return until the download is
        // over.
        QTimer::singleShot(500, d, [d] { QTest::mouseClick(d->FBCancel, Qt::LeftButton); });
        QTest::mouseClick(d->FBOk, Qt::LeftButton);
    });
    EXPECT_EQ(UpdateFiles(), QStringList());
    EXPECT_EQ(main_->Preferences().GetSetupProgram(), QString());
}

TEST_F(UpdateTest, TheStartUpCheckTellsOnTheGuiThreadAndEndsWithTheWindow)
{
    Serve(u"pad.xml"_s, Pad(u"1.4.0.0"_s));
    PointTo(u"pad.xml"_s);
    {
        // The inner block ends this object's life before Start builds the window on the same
        // settings.
        TPPreferences preferences(setup_);
        preferences.UpdateCheck = 1;
    }
    QStringList texts;
    bool onGuiThread = false;
    MsgBoxHookGuard hook([&](const QString &text, const QString &, int) {
        texts.append(text);
        onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        return IDOK;
    });
    Start();
    main_->show();
    EXPECT_TRUE(Eventually(10000, [&] { return !texts.isEmpty(); }));
    EXPECT_EQ(texts, QStringList{u"There is an update available: Version 1.4  (Build 0.0)"_s});
    EXPECT_TRUE(onGuiThread);
    main_.reset();

    // Closing while the answer trickles ends the check at once.
    texts.clear();
    PointTo(u"trickle/pad.xml"_s);
    Start();
    main_->show();
    // Long enough for the check to be under way, yet far from the end of an answer that takes
    // about 100 seconds.
    QTest::qWait(300);
    QElapsedTimer closing;
    closing.start();
    main_.reset();
    // Waiting for the whole answer would take far longer than this limit, so staying below it
    // shows that the request was broken off.
    EXPECT_LT(closing.elapsed(), 5000);
    // A check ended by closing must not report a failure either.
    EXPECT_EQ(texts, QStringList());
}

} // namespace
} // namespace vx::test
