// The window as a screen reader finds it: through at-spi, the desktop's accessibility bus,
// read by a second process exactly as a screen reader reads it. Runs in its own D-Bus
// session (ctest starts it under dbus-run-session) on the X server of the suite.
#include "gui/JLabel.h"
#include "gui/directoryedit.h"
#include "gui/kestrin_u1.h"
#include "gui/listbox.h"
#include "listitems.h"
#include "scripteddialogs.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

// An accessible object on the bus: the connection that holds it and its path.
struct Reference {
    QString service;
    QDBusObjectPath path;
};

QDBusArgument& operator<<(QDBusArgument& argument, const Reference& reference) {
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, Reference& reference) {
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(Reference)

namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");

// The screen reader's side: prints the tree of the application of process `pid`, one object
// a line, as "role|name|actions", indented by depth.
int dumpTree(qint64 pid) {
    qDBusRegisterMetaType<Reference>();
    qDBusRegisterMetaType<QList<Reference>>();
    QDBusInterface launcher(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                            QStringLiteral("org.a11y.Bus"), QDBusConnection::sessionBus());
    const QDBusReply<QString> address = launcher.call(QStringLiteral("GetAddress"));
    if (!address.isValid()) {
        std::fprintf(stderr, "no accessibility bus: %s\n", qPrintable(address.error().message()));
        return 2;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(address.value(), QStringLiteral("a11y"));
    QTextStream out(stdout);

    const auto children = [&](const Reference& of) {
        QDBusInterface object(of.service, of.path.path(), kAccessible, bus);
        const QDBusReply<QList<Reference>> reply = object.call(QStringLiteral("GetChildren"));
        return reply.isValid() ? reply.value() : QList<Reference>();
    };
    std::function<void(const Reference&, int)> dump = [&](const Reference& at, int depth) {
        QDBusInterface object(at.service, at.path.path(), kAccessible, bus);
        const QDBusReply<QString> role = object.call(QStringLiteral("GetRoleName"));
        const QString name = object.property("Name").toString();
        QStringList actions;
        QDBusMessage reply = QDBusMessage::createMethodCall(at.service, at.path.path(),
                                                            QStringLiteral("org.a11y.atspi.Action"),
                                                            QStringLiteral("GetActions"));
        reply = bus.call(reply);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
            list.beginArray();
            while (!list.atEnd()) {
                QString action, description, key;
                list.beginStructure();
                list >> action >> description >> key;
                list.endStructure();
                actions << action;
            }
            list.endArray();
        }
        out << QString(depth * 2, QLatin1Char(' ')) << role.value() << '|' << name << '|'
            << actions.join(QLatin1Char(',')) << '\n';
        if (depth < 6)
            for (const Reference& child : children(at))
                dump(child, depth + 1);
    };

    const Reference root{QStringLiteral("org.a11y.atspi.Registry"),
                         QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"))};
    for (const Reference& application : children(root)) {
        const QDBusReply<uint> owner = bus.interface()->servicePid(application.service);
        if (owner.isValid() && owner.value() == pid) {
            dump(application, 0);
            return 0;
        }
    }
    return 3; // not registered (yet)
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private:
    QTemporaryDir root_;
    ScriptedDialogs dialogs_;
    std::unique_ptr<TForm1> form_;

    // What the screen reader's process sees of this one, once it has registered with the bus.
    QStringList screenReadersView() {
        for (int attempt = 0; attempt < 50; ++attempt) {
            QProcess reader;
            reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            reader.start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--dump-tree"),
                          QString::number(QCoreApplication::applicationPid())});
            // This process must go on answering the reader's questions meanwhile.
            if (!QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 30000))
                return {};
            if (reader.exitCode() == 0)
                return QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\n'));
            QTest::qWait(100); // registering takes a moment after the start
        }
        return {};
    }

    static bool hasLine(const QStringList& lines, const QString& line) {
        for (const QString& shown : lines)
            if (shown.trimmed() == line)
                return true;
        return false;
    }

private slots:
    void init() {
        QVERIFY(root_.isValid());
        form_ = std::make_unique<TForm1>(&dialogs_,
                                         QFile::encodeName(root_.path() + "/").toStdString());
        dialogs_.fileSelections.push_back(
            QStringList{root_.path() + "/first.txt", root_.path() + "/second.bin"});
        form_->Button1Click();
        form_->show();
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }
    void cleanup() { form_.reset(); }

    void controlsHaveNamesAndRoles() {
        testsupport::setFailed(form_->ListBox2->Items(), 1,
                               QStringLiteral("source: No such file or directory"));
        const QStringList tree = screenReadersView();
        const QString shown = tree.join(QLatin1Char('\n'));
        QVERIFY2(tree.size() > 10, qPrintable(shown));
        // Two lists, each with its own name, not "list" twice.
        QVERIFY2(hasLine(tree, QStringLiteral("list|Files to copy|")), qPrintable(shown));
        QVERIFY2(hasLine(tree, QStringLiteral("list|Status of each file|")), qPrintable(shown));
        // Each status says whose it is.
        QVERIFY2(hasLine(tree, QStringLiteral("list item|first.txt: waiting|")) ||
                     hasLine(tree, QStringLiteral("list item|first.txt: waiting|Toggle")),
                 qPrintable(shown));
        // A failure's reason is read with its status.
        QVERIFY2(shown.contains(
                     QStringLiteral("|second.bin: error, source: No such file or directory|")),
                 qPrintable(shown));
        // The browse button has a name; the links are links that can be pressed.
        QVERIFY2(shown.contains(QStringLiteral("push button|Browse for a folder|")),
                 qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("link|Kestrin team|Press")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("link|http://kestrin.example.org|Press")),
                 qPrintable(shown));
    }
};

int main(int argc, char** argv) {
    if (argc == 3 && QByteArray(argv[1]) == "--dump-tree") {
        QCoreApplication reader(argc, argv);
        return dumpTree(QByteArray(argv[2]).toLongLong());
    }
    // A session bus of its own: neither the user's desktop nor another test is in it.
    if (qgetenv("KESTRIN_OWN_DBUS_SESSION").isEmpty()) {
        qputenv("KESTRIN_OWN_DBUS_SESSION", "1");
        std::vector<char*> command{const_cast<char*>("dbus-run-session"), const_cast<char*>("--")};
        command.insert(command.end(), argv, argv + argc);
        command.push_back(nullptr);
        ::execvp(command[0], command.data());
        std::perror("dbus-run-session");
        return 1;
    }
    // The bridge to at-spi starts only when asked for, before the application exists.
    qputenv("QT_ACCESSIBILITY", "1");
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication app(argc, argv);
    TestAccessibility test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_accessibility.moc"
