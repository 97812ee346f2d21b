// The update: a 200 MB setup program downloaded and verified by the update dialog from a local
// https server (php -S behind a TLS front), from the click on OK until the program started,
// against curl writing the same address to a file followed by sha256sum of that file. Also
// prints the growth of the process's peak memory during our download.

#include "access/tunnel/TunnelClient.h"
#include "app/base/MainAction.h"
#include "app/mainwindow/MainDialogs.h"
#include "app/mainwindow/UpdateSignature.h"
#include "app/mainwindow/WMain.h"
#include "app/mainwindow/DInstallUpdate.h"
#include "bench/BenchMain.h"
#include "bench/BenchSupport.h"
#include "settings/Preferences.h"
#include "tests/support/TlsFront.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using namespace vx;
using namespace Qt::StringLiterals;

// 200 blocks of 1 MiB, 209,715,200 bytes: a whole multiple of the block in WriteProgram, whose
// loop therefore writes exactly this size.
constexpr qint64 ProgramSize = 200ll << 20;
constexpr int Rounds = 5;

// A script that ends at its second line; the rest only gives it its size.
QByteArray WriteProgram(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the setup program");
    QByteArray block(1 << 20, '\0');
    // The fixed seed gives the same bytes in each run. They are random so that the content does
    // not compress to nothing.
    QRandomGenerator random(7);
    random.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
    const QByteArray head = "#!/bin/sh\nexit 0\n";
    // The 17 bytes of the script replace the start of the random data, without a closing zero. The
    // shell leaves at exit 0 and does not read on into the rest.
    std::memcpy(block.data(), head.constData(), size_t(head.size()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The digest is built from the same blocks as they are written, which saves reading the file
    // back.
    for (qint64 done = 0; done < ProgramSize; done += block.size()) {
        file.write(block);
        hash.addData(block);
        // The byte after the script, at index 17, takes the number of the block just written: the
        // second block carries 0 and the last one 198.
        block[head.size()] = char(done >> 20); // blocks differ
    }
    return hash.result();
}

// Listening on port 0 lets the system choose a free port. The probe closes on return, which leaves
// the port for php to bind.
quint16 FreePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("no free port");
    return probe.serverPort();
}

} // namespace

int main(int argc, char **argv)
{
    // Writing to a connection the other end has closed would otherwise kill the process; now the
    // write just returns an error.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    bench::ExitOnBox("update");
    try {
        // Holds the program's private files, its cache and the peer's copy, apart from the folder
        // that is served.
        QTemporaryDir dir;
        QTemporaryDir root; // what the web server serves
        const QString url = u"setup.run"_s;
        const QByteArray digest = WriteProgram(root.filePath(url));

        // The server: php -S behind TLS, an authority of our own.
        const test::Issued authority = test::MakeCertificate("Vellomarix Bench CA");
        const test::Issued certificate = test::MakeCertificate("127.0.0.1", &authority, "IP:127.0.0.1");
        // Both sides verify the server with this file: our download through
        // SetCertificateAuthorityFile, curl through --cacert.
        const QString ca = root.filePath(u"ca.pem"_s);
        if (!test::WritePem(authority.Cert.get(), ca))
            throw std::runtime_error("cannot write the authority");
        const quint16 phpPort = FreePort();
        QProcess php;
        php.setProgram(u"php"_s);
        php.setArguments({u"-S"_s, u"127.0.0.1:%1"_s.arg(phpPort), u"-t"_s, root.path()});
        php.setStandardOutputFile(QProcess::nullDevice());
        php.setStandardErrorFile(QProcess::nullDevice()); // one line per request
        php.start();
        if (!php.waitForStarted())
            throw std::runtime_error("php does not start");
        // waitForStarted only says that the process runs, not that it listens yet; the pause gives
        // it time to open its port.
        QThread::msleep(300);
        test::TlsFront front(certificate, phpPort);
        const QString address = front.Origin() + u'/' + url;

        // The signature the program trusts.
        EVP_PKEY *signer = nullptr;
        // A new Ed25519 key pair for each run; the private half is freed as soon as the digest is
        // signed.
        EVP_PKEY_CTX *context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_keygen(context, &signer);
        EVP_PKEY_CTX_free(context);
        // The fixed Ed25519 sizes: 32 bytes for the raw public key, 64 for the signature. OpenSSL
        // reads the buffer's size from length and writes the used size back, hence the new value
        // before signing.
        QByteArray pub(32, '\0'), signature(64, '\0');
        size_t length = 32;
        EVP_PKEY_get_raw_public_key(signer, reinterpret_cast<unsigned char *>(pub.data()), &length);
        length = 64;
        EVP_MD_CTX *sign = EVP_MD_CTX_new();
        // No digest type is given, because Ed25519 hashes by itself and signs in a single call.
        // The message signed is the program's 32-byte SHA-256 digest, not the program.
        EVP_DigestSignInit(sign, nullptr, nullptr, nullptr, signer);
        EVP_DigestSign(sign, reinterpret_cast<unsigned char *>(signature.data()), &length,
                       reinterpret_cast<const unsigned char *>(digest.constData()), size_t(digest.size()));
        EVP_MD_CTX_free(sign);
        EVP_PKEY_free(signer);
        // The raw signature lies beside the program under the same name with .sig added.
        QFile sig(root.filePath(url + u".sig"_s));
        sig.open(QIODevice::WriteOnly);
        sig.write(signature);
        sig.close();
        // The key, the authority and the probe must be in place before the first call of ours.
        SetUpdatePublicKey(pub);
        tunnel::SetCertificateAuthorityFile(ca);
        SetInternetProbe([]() -> std::optional<bool> { return true; });

        // A newer version that names the setup program.
        QFile pad(root.filePath(u"pad.xml"_s));
        pad.open(QIODevice::WriteOnly);
        pad.write(("<?xml version=\"1.0\"?>\n<XML_DIZ_INFO><Program_Info><Program_Version_Major>9</Program_Version_Major>"
                   "<Program_Version_Minor>0</Program_Version_Minor><Program_Version_Patch>0</Program_Version_Patch>"
                   "<Program_Version_Build>1</Program_Version_Build></Program_Info><Web_Info><Download_URLs>"
                   "<Primary_Download_URL>" + address + "</Primary_Download_URL></Download_URLs></Web_Info></XML_DIZ_INFO>")
                      .toUtf8());
        // Closing writes out the buffered text, so php serves the whole file.
        pad.close();
        QDir().mkpath(dir.filePath(u"prog"_s));
        // The address is found in two steps: this local file names pad.xml on our server, and
        // pad.xml names the setup program.
        QFile pointer(dir.filePath(u"prog/vellomarix-pad.xml"_s));
        pointer.open(QIODevice::WriteOnly);
        pointer.write(("<XML_DIZ_INFO><Web_Info><Application_URLs><Application_XML_File_URL>" + front.Origin() +
                       "/pad.xml</Application_XML_File_URL></Application_URLs></Web_Info></XML_DIZ_INFO>")
                          .toUtf8());
        pointer.close();
        RegisterMainDialogs();

        // The largest growth of all our runs, the untimed first one included.
        long growthKiB = 0;
        // Runs one update in a new main window and returns the seconds from the click on OK. The
        // modal dialog holds up the code that opened it, so a timer firing in the dialog's event
        // loop does the clicking.
        const auto ours = [&]() -> double {
            qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(u"cache"_s)));
            // An emptied cache folder keeps a run from finding anything an earlier run left there.
            QDir(dir.filePath(u"cache"_s)).removeRecursively();
            std::unique_ptr<bench::BenchMain> main = bench::MakeMain(dir);
            // Stays negative if OK was never clicked, which the check at the end turns into an
            // error.
            double seconds = -1;
            bool clicked = false;
            QTimer poll;
            poll.setInterval(10);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                auto *dialog = qobject_cast<TDInstallUpdate *>(QApplication::activeModalWidget());
                // Until the dialog is up and OK is enabled, a tick does nothing and the next one,
                // 10 ms later, looks again.
                if (clicked || !dialog || !dialog->FBOk->isEnabled())
                    return;
                // Set before the click: events handled during the download could otherwise bring
                // another tick and a second click.
                clicked = true;
                poll.stop();
                // With the peak reset first, VmHWM after the click less VmRSS before it is the
                // growth of this download alone.
                bench::ResetPeak();
                const long before = bench::StatusKiB("VmRSS:");
                QElapsedTimer clock;
                clock.start();
                dialog->FBOk->click();
                seconds = double(clock.nsecsElapsed()) / 1e9;
                growthKiB = std::max(growthKiB, bench::StatusKiB("VmHWM:") - before);
            });
            // Must run before the action is triggered, since trigger may not return until the
            // dialog has closed.
            poll.start();
            main->Action(u"aHUpdate"_s)->trigger();
            bench::WaitFor(1000, [] { return false; }); // the exit it queued
            // A main window still visible means the program did not leave for the setup program,
            // even if the click was timed.
            if (seconds < 0 || main->isVisible())
                throw std::runtime_error("ours: the setup program did not start");
            return seconds;
        };
        const QString copy = dir.filePath(u"peer.run"_s);
        // Their output would mix with ours: it goes nowhere.
        const auto quietly = [](const QString &program, const QStringList &arguments) {
            QProcess process;
            process.setStandardOutputFile(QProcess::nullDevice());
            process.start(program, arguments);
            // No time limit. A program that cannot be started also gives false here.
            return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
                   process.exitCode() == 0;
        };
        // Downloads and then hashes, one after the other, and times both programs together, their
        // start included.
        const auto peer = [&]() -> double {
            QElapsedTimer clock;
            clock.start();
            if (!quietly(u"curl"_s, {u"-so"_s, copy, u"--cacert"_s, ca, address}) ||
                !quietly(u"sha256sum"_s, {u"-b"_s, copy}))
                throw std::runtime_error("peer: curl or sha256sum failed");
            const double seconds = double(clock.nsecsElapsed()) / 1e9;
            // The clock has been read already, so removing the copy costs the peer nothing.
            QFile::remove(copy);
            return seconds;
        };
        // A first run to warm up; its time is thrown away.
        ours();
        std::vector<double> oursTimes, peerTimes;
        // The sides alternate, so a slow spell of the machine falls on both.
        for (int i = 0; i < Rounds; ++i) {
            oursTimes.push_back(ours());
            peerTimes.push_back(peer());
        }
        const double o = bench::Median(oursTimes), p = bench::Median(peerTimes);
        std::printf("update ours %.6f s\nupdate peer %.6f s\n", o, p);
        std::printf("update peak memory growth %.1f MB\n", double(growthKiB) / 1024);
        // Above 1 means that ours is slower: 3 s against 2 s prints 1.500.
        std::printf("update ratio %.3f\n", o / p);
        php.kill();
        php.waitForFinished();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "update: %s\n", error.what());
        return 1;
    }
    return 0;
}
