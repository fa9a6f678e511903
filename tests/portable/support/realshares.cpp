#include "realshares.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/tcp.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testfiles {

namespace {

constexpr const char* kSmbd = "/usr/sbin/smbd";
constexpr const char* kSmbpasswd = "/usr/bin/smbpasswd";
constexpr const char* kSmbnetfs = "/usr/bin/smbnetfs";
constexpr const char* kSshd = "/usr/sbin/sshd";
constexpr const char* kSshKeygen = "/usr/bin/ssh-keygen";
constexpr const char* kSshfs = "/usr/bin/sshfs";
constexpr const char* kSambaShareName = "share";

// How long a server or a mount may take to come up on a busy machine.
constexpr auto kStartTimeout = std::chrono::seconds(30);

bool writeText(const std::string& path, const std::string& text, mode_t mode = 0600) {
    if (!writeFile(path, text))
        return false;
    return ::chmod(path.c_str(), mode) == 0;
}

std::string randomHex(std::size_t bytes) {
    std::ifstream random("/dev/urandom", std::ios::binary);
    std::string text;
    for (std::size_t i = 0; i < bytes; ++i) {
        char byte = 0;
        random.read(&byte, 1);
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(byte));
        text += digits;
    }
    return text;
}

// Starts `command` as a child of this process with `environment` added, its output into
// `log` and `input` (if any) on its standard input; in the network namespace `namespaceFd`
// when that is not -1. The child dies with this process, so an aborted test leaves no
// server behind. Its id, or -1.
pid_t spawn(const std::vector<std::string>& command, const std::vector<std::string>& environment,
            const std::string& log, int namespaceFd = -1, const std::string& input = {}) {
    int pipeEnds[2] = {-1, -1};
    if (!input.empty() && ::pipe(pipeEnds) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid != 0) {
        if (pipeEnds[0] >= 0) {
            ::close(pipeEnds[0]);
            if (pid > 0)
                (void)!::write(pipeEnds[1], input.data(), input.size());
            ::close(pipeEnds[1]);
        }
        return pid;
    }
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A process group of its own: smbd ends its whole group when it stops.
    ::setsid();
    if (namespaceFd >= 0 && ::setns(namespaceFd, CLONE_NEWNET) != 0)
        ::_exit(126);
    const int in = pipeEnds[0] >= 0 ? pipeEnds[0] : ::open("/dev/null", O_RDONLY);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (in < 0 || out < 0)
        ::_exit(126);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    for (const std::string& word : environment)
        ::putenv(const_cast<char*>(word.c_str()));
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// Waits up to `timeout` for the child `pid` to end; kills it if it has not.
void endChild(pid_t pid, int signal, std::chrono::milliseconds timeout) {
    if (pid <= 0)
        return;
    ::kill(pid, SIGCONT);
    ::kill(pid, signal);
    int status = 0;
    const bool ended = waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, timeout);
    if (!ended) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

// The exit status of a short program, -1 when it did not end normally.
int runToEnd(const std::vector<std::string>& command, const std::string& log,
             const std::string& input = {}) {
    const pid_t pid = spawn(command, {}, log, -1, input);
    if (pid < 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool alive(pid_t pid) {
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, WNOHANG) == 0;
}

// The parent's id and the command name of process `pid`, from /proc.
bool parentAndName(pid_t pid, pid_t* parent, std::string* name) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    *name = line.substr(open + 1, close - open - 1);
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    long parentId = 0;
    rest >> state >> parentId;
    *parent = static_cast<pid_t>(parentId);
    return true;
}

// The processes whose parent is `parent`.
std::vector<std::pair<pid_t, std::string>> childrenOf(pid_t parent) {
    std::vector<std::pair<pid_t, std::string>> children;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return children;
    while (const struct dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        pid_t itsParent = 0;
        std::string name;
        if (*end == '\0' && pid > 0 && parentAndName(static_cast<pid_t>(pid), &itsParent, &name) &&
            itsParent == parent)
            children.emplace_back(static_cast<pid_t>(pid), name);
    }
    ::closedir(proc);
    return children;
}

// A TCP port on 127.0.0.1 that no one listens on just now.
int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

bool listensOn(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// In a child: a network namespace of its own with its loopback up, held until the child is
// killed. Tells the parent through `ready` when the namespace stands.
[[noreturn]] void holdNetworkNamespace(int ready) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    char answer = 0;
    if (::unshare(CLONE_NEWNET) == 0) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        struct ifreq request = {};
        std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
        if (fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0) {
            request.ifr_flags |= IFF_UP;
            if (::ioctl(fd, SIOCSIFFLAGS, &request) == 0)
                answer = 1;
        }
    }
    (void)!::write(ready, &answer, 1);
    for (;;)
        ::pause();
}

bool isMountPoint(const std::string& path) {
    struct stat here;
    struct stat above;
    return ::stat(path.c_str(), &here) == 0 && ::stat((path + "/..").c_str(), &above) == 0 &&
           here.st_dev != above.st_dev;
}

std::string tail(const std::string& logPath) {
    const std::string log = readFile(logPath);
    return log.size() > 600 ? log.substr(log.size() - 600) : log;
}

// A netlink socket that asks the kernel about the sockets of the network namespace
// `namespaceFd` (-1: this process's own). A socket belongs to the namespace of the thread
// that made it, so a thread of its own enters the namespace to make it.
int socketDiagnosisIn(int namespaceFd) {
    const auto make = [] {
        return ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    };
    if (namespaceFd < 0)
        return make();
    int fd = -1;
    std::thread inNamespace([&] {
        if (::setns(namespaceFd, CLONE_NEWNET) == 0)
            fd = make();
    });
    inNamespace.join();
    return fd;
}

// The bytes received so far by the connected TCP sockets on `port` of this machine (the
// server's ends of its connections), as the kernel counts them; -1 when it cannot tell.
long long receivedOnPort(int diagnosis, int port) {
    if (diagnosis < 0)
        return -1;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message = {};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.request.sdiag_family = AF_INET;
    message.request.sdiag_protocol = IPPROTO_TCP;
    // Only connections still open at the server's end: one that dropLink() ended was
    // counted as it ended, and lingers a while closing.
    // (The kernel's TCP states; netinet/tcp.h, which names them, clashes with linux/tcp.h.)
    constexpr unsigned kEstablished = 1;
    constexpr unsigned kCloseWait = 8;
    message.request.idiag_states = (1u << kEstablished) | (1u << kCloseWait);
    message.request.idiag_ext = 1u << (INET_DIAG_INFO - 1);
    message.request.id.idiag_sport = htons(static_cast<uint16_t>(port));
    if (::send(diagnosis, &message, sizeof message, 0) != static_cast<ssize_t>(sizeof message))
        return -1;
    long long received = 0;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t got = ::recv(diagnosis, buffer.data(), buffer.size(), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return -1;
        auto length = static_cast<unsigned>(got);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(header, length);
             header = NLMSG_NEXT(header, length)) {
            if (header->nlmsg_type == NLMSG_DONE)
                return received;
            if (header->nlmsg_type == NLMSG_ERROR)
                return -1;
            const auto* socketInfo = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
            // The dump gives every socket: the server's ends are those on its port.
            if (ntohs(socketInfo->id.idiag_sport) != port)
                continue;
            auto attributesLength =
                static_cast<unsigned>(header->nlmsg_len - NLMSG_LENGTH(sizeof *socketInfo));
            for (auto* attribute =
                     reinterpret_cast<rtattr*>(const_cast<inet_diag_msg*>(socketInfo + 1));
                 RTA_OK(attribute, attributesLength);
                 attribute = RTA_NEXT(attribute, attributesLength)) {
                constexpr std::size_t kNeeded =
                    offsetof(tcp_info, tcpi_bytes_received) + sizeof(__u64);
                if (attribute->rta_type != INET_DIAG_INFO || RTA_PAYLOAD(attribute) < kNeeded)
                    continue;
                tcp_info info = {};
                std::memcpy(&info, RTA_DATA(attribute),
                            std::min<std::size_t>(RTA_PAYLOAD(attribute), sizeof info));
                received += static_cast<long long>(info.tcpi_bytes_received);
            }
        }
    }
}

} // namespace

std::string RealShare::unavailable(Kind kind) {
    if (::geteuid() != 0)
        return "real shares need root (a network namespace, FUSE mounts, a private sshd); CI "
               "runs as root";
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        return "real shares need /dev/fuse";
    const std::vector<const char*> programs =
        kind == Kind::Samba ? std::vector<const char*>{kSmbd, kSmbpasswd, kSmbnetfs}
                            : std::vector<const char*>{kSshd, kSshKeygen, kSshfs};
    for (const char* program : programs) {
        if (::access(program, X_OK) != 0)
            return std::string("real shares need ") + program +
                   " (scripts/setup.sh --tests installs samba, smbnetfs, openssh-server "
                   "and sshfs)";
    }
    return {};
}

RealShare::RealShare(Kind kind) : kind_(kind) {
    if (!root_.isValid()) {
        fail("no temporary folder");
        return;
    }
    const std::string why = unavailable(kind);
    if (!why.empty()) {
        fail(why);
        return;
    }
    serverFolder_ = root_.file("served");
    if (::mkdir(serverFolder_.c_str(), 0777) != 0 || ::chmod(serverFolder_.c_str(), 0777) != 0) {
        fail("cannot make the served folder");
        return;
    }
    if (!(kind == Kind::Samba ? startSamba() : startSshfs()))
        return;
    const std::string mountPoint = root_.file("mounted");
    std::string shared;
    if (mountClient(mountPoint, &shared))
        folder_ = shared;
}

RealShare::~RealShare() {
    // The clients first, detached at once (one may wait on a hung link), then what served them.
    for (const Client& client : clients_)
        ::umount2(client.mountPoint.c_str(), MNT_DETACH);
    for (const pid_t session : sessionProcesses())
        ::kill(session, SIGCONT);
    for (const Client& client : clients_)
        endChild(client.pid, SIGTERM, std::chrono::seconds(10));
    endChild(server_, SIGTERM, std::chrono::seconds(10));
    if (socketDiagnosis_ >= 0)
        ::close(socketDiagnosis_);
    if (namespaceFd_ >= 0)
        ::close(namespaceFd_);
    endChild(namespaceHolder_, SIGKILL, std::chrono::seconds(10));
}

bool RealShare::fail(std::string reason) {
    if (error_.empty())
        error_ = std::move(reason);
    return false;
}

bool RealShare::startSamba() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return fail("pipe");
    namespaceHolder_ = ::fork();
    if (namespaceHolder_ == 0)
        holdNetworkNamespace(ends[1]);
    ::close(ends[1]);
    char answer = 0;
    const bool made = namespaceHolder_ > 0 && ::read(ends[0], &answer, 1) == 1 && answer == 1;
    ::close(ends[0]);
    if (!made)
        return fail("cannot make a network namespace with its loopback up");
    namespaceFd_ = ::open(("/proc/" + std::to_string(namespaceHolder_) + "/ns/net").c_str(),
                          O_RDONLY | O_CLOEXEC);
    if (namespaceFd_ < 0)
        return fail("cannot open the network namespace");
    socketDiagnosis_ = socketDiagnosisIn(namespaceFd_);
    serverPort_ = 445;

    const std::string state = root_.file("samba-state");
    const std::string config = root_.file("smb.conf");
    if (::mkdir(state.c_str(), 0700) != 0)
        return fail("cannot make the Samba state folder");
    // A server of its own in every respect: its own state, no printers, no NetBIOS, the
    // served folder written as root whoever logs in.
    const std::string text = "[global]\n"
                             "  workgroup = KESTRINTEST\n"
                             "  server role = standalone server\n"
                             "  interfaces = lo\n"
                             "  bind interfaces only = yes\n"
                             "  smb ports = 445\n"
                             "  disable netbios = yes\n"
                             "  server min protocol = SMB2\n"
                             "  passdb backend = tdbsam:" +
                             state + "/passdb.tdb\n" + "  private dir = " + state +
                             "\n"
                             "  lock directory = " +
                             state + "\n  state directory = " + state +
                             "\n  cache directory = " + state + "\n  pid directory = " + state +
                             "\n  ncalrpc dir = " + state +
                             "/ncalrpc\n"
                             "  log file = " +
                             state +
                             "/log.%m\n"
                             "  load printers = no\n"
                             "  printing = bsd\n"
                             "  printcap name = /dev/null\n"
                             "  disable spoolss = yes\n"
                             "[" +
                             kSambaShareName + "]\n  path = " + serverFolder_ +
                             "\n"
                             "  read only = no\n"
                             "  force user = root\n";
    if (!writeText(config, text))
        return fail("cannot write smb.conf");
    // A password made for this server alone, known only to its client's configuration.
    const std::string password = randomHex(16);
    const std::string log = root_.file("samba.log");
    if (runToEnd({kSmbpasswd, "-c", config, "-s", "-a", "root"}, log,
                 password + "\n" + password + "\n") != 0)
        return fail("smbpasswd could not add the share's user: " + tail(log));
    if (!writeText(root_.file("smbnetfs.password"), password))
        return fail("cannot keep the share's password");
    server_ = spawn(
        {kSmbd, "--foreground", "--no-process-group", "--debug-stdout", "-d", "1", "-s", config},
        {}, log, namespaceFd_);
    if (server_ < 0)
        return fail("cannot start smbd");
    return true;
}

bool RealShare::startSshfs() {
    const std::string hostKey = root_.file("host_key");
    const std::string clientKey = root_.file("client_key");
    const std::string log = root_.file("sshd.log");
    for (const std::string& key : {hostKey, clientKey}) {
        if (runToEnd({kSshKeygen, "-q", "-t", "ed25519", "-N", "", "-f", key}, log) != 0)
            return fail("ssh-keygen failed: " + tail(log));
    }
    const std::string hostPublic = readFile(hostKey + ".pub");
    const std::string clientPublic = readFile(clientKey + ".pub");
    // sshd's own folder for its unprivileged part, which its service would make.
    ::mkdir("/run/sshd", 0755);
    for (int attempt = 0; attempt < 5 && server_ < 0; ++attempt) {
        sshPort_ = freeLoopbackPort();
        const std::string config = root_.file("sshd_config");
        const std::string text = "ListenAddress 127.0.0.1:" + std::to_string(sshPort_) +
                                 "\nHostKey " + hostKey + "\nPidFile " + root_.file("sshd.pid") +
                                 "\nAuthorizedKeysFile " + root_.file("authorized_keys") +
                                 "\nPasswordAuthentication no\n"
                                 "KbdInteractiveAuthentication no\n"
                                 "PermitRootLogin prohibit-password\n"
                                 "UsePAM no\n"
                                 "StrictModes no\n"
                                 "Subsystem sftp internal-sftp\n";
        // The client knows exactly this server's key: the host is checked, not trusted.
        const std::string hostWords = hostPublic.substr(0, hostPublic.rfind(' '));
        if (!writeText(config, text) || !writeText(root_.file("authorized_keys"), clientPublic) ||
            !writeText(root_.file("known_hosts"),
                       "[127.0.0.1]:" + std::to_string(sshPort_) + " " + hostWords + "\n"))
            return fail("cannot write sshd's configuration");
        server_ = spawn({kSshd, "-D", "-e", "-f", config}, {}, log);
        if (server_ < 0)
            return fail("cannot start sshd");
        const int port = sshPort_;
        const pid_t server = server_;
        if (waitUntil([&] { return listensOn(port) || !alive(server); }, kStartTimeout) &&
            alive(server)) {
            socketDiagnosis_ = socketDiagnosisIn(-1);
            serverPort_ = sshPort_;
            return true;
        }
        // Another program took the port in the moment between: try another.
        endChild(server_, SIGTERM, std::chrono::seconds(5));
        server_ = -1;
    }
    return fail("sshd did not start: " + tail(log));
}

bool RealShare::mountClient(const std::string& mountPoint, std::string* sharedFolder) {
    if (::mkdir(mountPoint.c_str(), 0755) != 0)
        return fail("cannot make the mount point " + mountPoint);
    const std::string log = root_.file("client" + std::to_string(clientCount_++) + ".log");
    Client client{-1, mountPoint};
    if (kind_ == Kind::Samba) {
        // smbnetfs reads its settings from ~/.smb: each client has a home of its own.
        const std::string home = mountPoint + ".home";
        const std::string smb = home + "/.smb";
        const std::string password = readFile(root_.file("smbnetfs.password"));
        if (::mkdir(home.c_str(), 0700) != 0 || ::mkdir(smb.c_str(), 0700) != 0 ||
            !writeText(smb + "/smb.conf", "[global]\n  client min protocol = SMB2\n") ||
            !writeText(smb + "/smbnetfs.conf",
                       "auth \"root\" \"" + password + "\"\nsmb_query_browsers false\n") ||
            !writeText(smb + "/smbnetfs.auth", "") || !writeText(smb + "/smbnetfs.host", ""))
            return fail("cannot write smbnetfs's configuration");
        client.pid = spawn({kSmbnetfs, mountPoint, "-f", "-o", "config=" + smb + "/smbnetfs.conf"},
                           {"HOME=" + home}, log, namespaceFd_);
        *sharedFolder = mountPoint + "/127.0.0.1/" + kSambaShareName;
    } else {
        const std::string options =
            "reconnect,BatchMode=yes,StrictHostKeyChecking=yes,IdentityFile=" +
            root_.file("client_key") + ",UserKnownHostsFile=" + root_.file("known_hosts") +
            ",port=" + std::to_string(sshPort_);
        client.pid = spawn(
            {kSshfs, "-f", "-o", options, "root@127.0.0.1:" + serverFolder_, mountPoint}, {}, log);
        *sharedFolder = mountPoint;
    }
    if (client.pid < 0)
        return fail("cannot start the share's client");
    clients_.push_back(client);
    if (!waitForMount(client, *sharedFolder))
        return fail("the share did not come up at " + *sharedFolder + ": " + tail(log));
    return true;
}

bool RealShare::waitForMount(const Client& client, const std::string& sharedFolder) {
    // Up once a file can be made and removed through it: smbnetfs shows the share's folder
    // before it has reached the server (it connects at the first request), and smbd may still
    // be starting.
    const std::string probe = sharedFolder + "/.share-probe";
    const bool up = waitUntil(
        [&] {
            if (!alive(client.pid) || !alive(server_))
                return true;
            if (!isMountPoint(client.mountPoint))
                return false;
            const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0)
                return false;
            ::close(fd);
            return ::unlink(probe.c_str()) == 0;
        },
        kStartTimeout);
    return up && alive(client.pid) && alive(server_);
}

std::string RealShare::mountSecondClient() {
    std::string shared;
    if (!mountClient(root_.file("mounted" + std::to_string(clients_.size() + 1)), &shared))
        return {};
    return shared;
}

std::vector<pid_t> RealShare::sessionProcesses() const {
    std::vector<pid_t> sessions;
    if (server_ <= 0)
        return sessions;
    for (const auto& [pid, name] : childrenOf(server_)) {
        // smbd's helpers (cleanupd, notifyd) serve no connection; every child of the
        // sshd listener serves one, with the sftp server below it.
        if (kind_ == Kind::Samba && name != "smbd")
            continue;
        sessions.push_back(pid);
        for (const auto& below : childrenOf(pid))
            sessions.push_back(below.first);
    }
    return sessions;
}

int RealShare::sessions() const {
    int count = 0;
    for (const auto& child : childrenOf(server_))
        count += kind_ == Kind::Samba ? child.second == "smbd" : 1;
    return count;
}

long long RealShare::receivedByOpenConnections() const {
    return receivedOnPort(socketDiagnosis_, serverPort_);
}

long long RealShare::bytesReceived() const {
    const long long open = receivedByOpenConnections();
    return open < 0 ? -1 : receivedByEndedConnections_ + open;
}

bool RealShare::dropLink() {
    const std::vector<pid_t> sessions = sessionProcesses();
    // Counted just before the end: what the connections received is gone with them. (Bytes
    // that arrive in the moment between are not counted.)
    const long long received = receivedByOpenConnections();
    if (received > 0)
        receivedByEndedConnections_ += received;
    for (const pid_t session : sessions) {
        ::kill(session, SIGCONT);
        ::kill(session, SIGKILL);
    }
    // Gone once the listener has reaped them, so that a request after this meets the drop.
    const pid_t server = server_;
    waitUntil(
        [&] {
            for (const pid_t session : sessions) {
                pid_t parent = 0;
                std::string name;
                if (parentAndName(session, &parent, &name) && parent == server)
                    return false;
            }
            return true;
        },
        std::chrono::seconds(10));
    return !sessions.empty();
}

bool RealShare::hang() {
    const std::vector<pid_t> sessions = sessionProcesses();
    for (const pid_t session : sessions)
        ::kill(session, SIGSTOP);
    return !sessions.empty();
}

bool RealShare::letGo() {
    const std::vector<pid_t> sessions = sessionProcesses();
    for (const pid_t session : sessions)
        ::kill(session, SIGCONT);
    return !sessions.empty();
}

} // namespace testfiles
