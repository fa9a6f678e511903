// The platform layer's own promises, where the engine's tests cannot see them: a read
// delivers the whole request from a source that trickles in, and the system copy still
// copies where the kernel copy is refused (another file system, files in /proc).
#include "core/platform/files.h"
#include "filemodes.h"
#include "tempfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using testsupport::patternBytes;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

constexpr std::int32_t kRequest = 65535;

std::string native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// A tmpfs mounted for the test (root only, as in CI) and unmounted again.
class ScratchMount {
public:
    explicit ScratchMount(const QString& folder) : folder_(QFile::encodeName(folder)) {
        mounted_ = ::mount("tmpfs", folder_.constData(), "tmpfs", 0, "size=64m") == 0;
    }
    ~ScratchMount() {
        if (mounted_)
            ::umount2(folder_.constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    QByteArray folder_;
    bool mounted_ = false;
};

} // namespace

class TestPlatform : public QObject {
    Q_OBJECT

private slots:
    // A reader that stops early closes the pipe: the feeder must then fail, not die.
    void initTestCase() { ::signal(SIGPIPE, SIG_IGN); }
    void readDeliversWholeRequestsFromATrickle_data();
    void readDeliversWholeRequestsFromATrickle();
    void systemCopyFallsBackFromTheKernelCopy_data();
    void systemCopyFallsBackFromTheKernelCopy();
};

void TestPlatform::readDeliversWholeRequestsFromATrickle_data() {
    QTest::addColumn<int>("piece");
    QTest::newRow("1 byte at a time") << 1;
    QTest::newRow("7 bytes") << 7;
    QTest::newRow("4 KiB") << 4096;
    QTest::newRow("a little less than a request") << int(kRequest - 1);
}

// A pipe fed in small pieces, with pauses between them: each read comes back with the full
// request, fewer bytes only at the end; the bytes arrive whole and in order.
void TestPlatform::readDeliversWholeRequestsFromATrickle() {
    QFETCH(int, piece);
    const QByteArray content = patternBytes(2 * kRequest + 5, 21);
    // Fewer pauses for the tiny pieces, so that the case stays quick.
    const int pauseEvery = piece < 64 ? 997 : 1;
    int fds[2];
    QCOMPARE(::pipe(fds), 0);
    platform::File in(fds[0]);
    std::thread feeder([&] {
        platform::File out(fds[1]);
        int pieces = 0;
        for (qsizetype at = 0; at < content.size(); at += piece) {
            const auto size =
                static_cast<std::int32_t>(qMin<qsizetype>(piece, content.size() - at));
            if (out.write(content.constData() + at, size) != size)
                return;
            if (++pieces % pauseEvery == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    QByteArray received;
    QList<std::int32_t> counts;
    std::vector<char> buffer(kRequest);
    for (;;) {
        const std::int32_t n = in.read(buffer.data(), kRequest);
        counts.append(n);
        if (n <= 0)
            break;
        received.append(buffer.data(), n);
        if (n < kRequest)
            break;
    }
    in.close(); // ends the feeder also when the reads stopped too early
    feeder.join();

    QCOMPARE(counts, (QList<std::int32_t>{kRequest, kRequest, 5}));
    QVERIFY(received == content);
}

void TestPlatform::systemCopyFallsBackFromTheKernelCopy_data() {
    QTest::addColumn<QString>("from");
    QTest::newRow("to another file system") << "tmpfs";
    // The kernel copy finds nothing to copy in /proc files, a read finds their content.
    QTest::newRow("from /proc") << "/proc/version";
}

void TestPlatform::systemCopyFallsBackFromTheKernelCopy() {
    QFETCH(QString, from);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath("target");
    QString source = from;
    std::unique_ptr<ScratchMount> mount;
    if (from == "tmpfs") {
        const QString other = dir.filePath("other");
        QVERIFY(QDir().mkpath(other));
        mount = std::make_unique<ScratchMount>(other);
        if (!mount->mounted()) {
            if (!qEnvironmentVariableIsEmpty("CI"))
                QFAIL("cannot mount a tmpfs: CI runs as root, which may");
            QSKIP("mounting a tmpfs needs root");
        }
        source = other + "/source";
        // Several pieces of the kernel copy's size and a tail, had it been used.
        QVERIFY(writeFile(source, patternBytes((17 << 20) + 12345, 22)));
        QVERIFY(testsupport::statOf(source).st_dev != testsupport::statOf(dir.path()).st_dev);
    }
    const QByteArray expected = readFile(source);
    QVERIFY(!expected.isEmpty());

    QVERIFY(platform::systemCopy(native(source), native(target)));

    QVERIFY(readFile(target) == expected);
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
