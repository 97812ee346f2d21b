// Stores the session of the sample database as the default session, for ./run.sh:
//   vellomarix-sample-session --port N --user NAME --password-file FILE [--host H] [--program FILE]
// The password comes from a file, so it never shows in the process list. Run again, it
// updates the session of that name instead of adding another.

#include "settings/Preferences.h"
#include "settings/Sessions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <exception>

using namespace vx;
using namespace Qt::StringLiterals;

namespace {

// The key by which a second run finds its session again; with another name the next run would add
// a session.
const QString SessionName = u"Sample database"_s;

// std::exit runs no destructors of the callers' local objects, so whatever must be kept has to be
// stored before the call.
[[noreturn]] void Fail(const QString &message)
{
    std::fprintf(stderr, "vellomarix-sample-session: %s\n", qPrintable(message));
    std::exit(1);
}

QString ReadPassword(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        Fail(u"cannot read the password file \"%1\": %2"_s.arg(fileName, file.errorString()));
    // One line; the final line break is no part of the password.
    QByteArray bytes = file.readAll();
    // Every trailing break goes, so "abc\r\n" gives "abc", while trailing spaces stay. A '\n' left
    // after that stands between two lines and is refused, as is an empty password.
    while (bytes.endsWith('\n') || bytes.endsWith('\r'))
        bytes.chop(1);
    if (bytes.isEmpty() || bytes.contains('\n'))
        Fail(u"the password file \"%1\" must hold one line"_s.arg(fileName));
    return QString::fromUtf8(bytes);
}

// The stored session of that name in any letter case: registry keys ignore case.
TSSession *StoredSession(const TSSessions &sessions, const QString &name)
{
    // The first match wins; null tells Run to add a session.
    for (int i = 0; i < sessions.Count(); ++i)
        if (sessions[i]->Name.compare(name, Qt::CaseInsensitive) == 0)
            return sessions[i];
    return nullptr;
}

// Used for a found session and a new one alike; fields of the connection not set here keep their
// values.
void SetConnection(TSConnection &connection, const QString &host, int port, const QString &user,
                   const QString &password)
{
    connection.Host = host;
    connection.Port = port;
    connection.User = user;
    connection.Password = password;
    connection.SavePassword = true;
    connection.LibraryType = ltDirect;
}

// Checks the options and reads the password before the preferences are opened, so a wrong call
// ends before any session is touched. A session found by name is changed in place, otherwise a new
// one is added.
int Run(QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Stores the session \"%1\" as the default session."_s.arg(SessionName));
    parser.addHelpOption();
    const QCommandLineOption hostOption(u"host"_s, u"Server host (default 127.0.0.1)."_s, u"host"_s, u"127.0.0.1"_s);
    const QCommandLineOption portOption(u"port"_s, u"Server port."_s, u"port"_s);
    const QCommandLineOption userOption(u"user"_s, u"Account name."_s, u"user"_s);
    const QCommandLineOption passwordOption(u"password-file"_s, u"File holding the account's password."_s, u"file"_s);
    const QCommandLineOption programOption(u"program"_s, u"The program file whose folder holds the skins (default: beside this one)."_s,
                                           u"file"_s);
    parser.addOptions({hostOption, portOption, userOption, passwordOption, programOption});
    // Ends the program itself on --help and on an unknown option.
    parser.process(app);

    bool portOk = false;
    // A missing --port gives an empty string, which toInt turns down like other text that is no
    // number; 0 and 70000 parse but fail the range test.
    const int port = parser.value(portOption).toInt(&portOk);
    if (!portOk || port < 1 || port > 65535)
        Fail(u"--port needs a port number"_s);
    const QString user = parser.value(userOption);
    if (user.isEmpty())
        Fail(u"--user needs an account name"_s);
    if (!parser.isSet(passwordOption))
        Fail(u"--password-file is missing"_s);
    const QString password = ReadPassword(parser.value(passwordOption));

    // Filled before TPPreferences is built from it. A relative --program is resolved against the
    // current directory.
    TPPreferencesSetup setup;
    // The program's own folder decides the skin and language paths the preferences store.
    setup.programFile = parser.isSet(programOption)
                            ? QFileInfo(parser.value(programOption)).absoluteFilePath()
                            : QCoreApplication::applicationDirPath() + u"/vellomarix"_s;
    TPPreferences preferences(setup);
    // Only a warning: the run goes on and stores the session.
    if (!preferences.SavePasswords)
        std::fprintf(stderr, "vellomarix-sample-session: the preferences do not allow saving passwords; "
                             "the program will ask for the one in \"%s\"\n",
                     qPrintable(parser.value(passwordOption)));

    TSSessions sessions(preferences, preferences.UserPath);
    TSSession *session = StoredSession(sessions, SessionName);
    if (session) {
        SetConnection(*session->Connection, parser.value(hostOption), port, user, password);
    } else {
        TSSession fresh(&sessions, nullptr, QString());
        fresh.Name = SessionName;
        SetConnection(*fresh.Connection, parser.value(hostOption), port, user, password);
        // fresh ends with this block, so the code below needs the pointer AddSession returns, not
        // the address of fresh.
        session = sessions.AddSession(fresh);
        if (!session)
            Fail(u"the session \"%1\" cannot be added"_s.arg(SessionName));
    }
    sessions.SetDefaultSession(session);
    // The XML is written only if the registry save succeeded. Problems are printed before saved is
    // tested, because Fail ends the program.
    const bool saved = sessions.SaveToRegistry() && sessions.SaveToXML();
    for (const QString &problem : sessions.Problems())
        std::fprintf(stderr, "vellomarix-sample-session: %s\n", qPrintable(problem));
    if (!saved)
        Fail(u"the session could not be stored"_s);
    std::printf("session \"%s\" stored (%s:%d, user %s) in %s\n", qPrintable(session->Name),
                qPrintable(session->Connection->Host), session->Connection->Port, qPrintable(user),
                qPrintable(preferences.GetRegistry().FileName()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Must exist before Run, which asks for the application's folder and parses its arguments.
    // Exceptions derived from std::exception end as a line on stderr and exit code 1, like the
    // other failures.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"vellomarix-sample-session"_s);
    try {
        return Run(app);
    } catch (const std::exception &error) {
        Fail(QString::fromUtf8(error.what()));
    }
    return 1;
}
