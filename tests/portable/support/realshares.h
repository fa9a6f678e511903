// Real network shares on this machine, for the cases where what a share does is the point:
// a private server with its own configuration, keys and folder in a temporary folder,
// mounted through a client nobody on the team wrote. A seam shows one call failing; only a
// real share shows a handle that dies with its connection, a rename refused on an open file,
// zeros answered for a read in flight, or a folder that two computers write into.
//
// Samba: `smbd` serves a temporary folder on port 445 (the only port smbnetfs talks to) of
// the loopback of a network namespace made for it, so that it never meets a real server of
// the machine or another test's; `smbnetfs`, started in the same namespace, mounts it, and
// the FUSE mount is seen by every program. sshfs: a private `sshd` on a free loopback port
// with its own host key, the client's key and known host entry, mounted by `sshfs -o
// reconnect`. Everything is ended when the object goes, and only what it started.
//
// Needs root (namespaces, FUSE mounts, a second sshd) and the packages samba, smbnetfs,
// openssh-server and sshfs (scripts/setup.sh --tests); unavailable() says what is missing.
#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "testfiles.h"

namespace testfiles {

class RealShare {
public:
    enum class Kind { Samba, Sshfs };

    // Why a share of `kind` cannot be had on this machine (not root, a program missing);
    // empty when it can. For a test's skip.
    static std::string unavailable(Kind kind);

    // Starts the server and mounts the share; error() says why when isMounted() is false.
    explicit RealShare(Kind kind);
    ~RealShare();
    RealShare(const RealShare&) = delete;
    RealShare& operator=(const RealShare&) = delete;

    Kind kind() const { return kind_; }
    bool isMounted() const { return !clients_.empty() && error_.empty(); }
    const std::string& error() const { return error_; }
    // The shared folder as programs on this machine see it, through the client's mount.
    const std::string& folder() const { return folder_; }
    // The same folder on the server's own disk: to set up and check files without the
    // client's caches in between.
    const std::string& serverFolder() const { return serverFolder_; }
    // `name` in folder() and in serverFolder().
    std::string file(const std::string& name) const { return folder_ + "/" + name; }
    std::string serverFile(const std::string& name) const { return serverFolder_ + "/" + name; }

    // Ends the server's session processes, those that serve the mounts' connections: the
    // link drops, every handle open through it dies, and the client connects anew at its
    // next request. False when there was no session to end.
    bool dropLink();
    // Stops the session processes (SIGSTOP): every request waits, as on a link that hangs.
    bool hang();
    // Lets a hung link go on (SIGCONT).
    bool letGo();
    // The number of session processes the server runs now, one per connected client.
    int sessions() const;
    // The bytes the server has received from its clients over TCP so far, those of the
    // connections dropLink() ended included: what crossed the link towards the share, each
    // write's content once for every time it was sent, beside the requests' small headers.
    // Counted by the kernel for the server's sockets (their TCP information), so that the
    // answers the server sends back, such as the content a check reads again, are not in it.
    // A count a test takes differences of; -1 when the kernel does not tell.
    long long bytesReceived() const;

    // Mounts the same shared folder a second time, through a client of its own with its own
    // connection, as a second computer would see it; its folder, or empty (error() says why).
    std::string mountSecondClient();

private:
    struct Client {
        pid_t pid;
        std::string mountPoint;
    };

    bool startSamba();
    bool startSshfs();
    bool mountClient(const std::string& mountPoint, std::string* sharedFolder);
    bool waitForMount(const Client& client, const std::string& sharedFolder);
    std::vector<pid_t> sessionProcesses() const;
    long long receivedByOpenConnections() const;
    bool fail(std::string reason);

    TempFolder root_; // goes last: everything below lives in it
    Kind kind_;
    std::string folder_;
    std::string serverFolder_;
    std::string error_;
    pid_t namespaceHolder_ = -1; // keeps the Samba server's network namespace
    int namespaceFd_ = -1;
    int socketDiagnosis_ = -1; // a netlink socket in the server's network namespace
    int serverPort_ = 0;
    long long receivedByEndedConnections_ = 0;
    pid_t server_ = -1;
    int sshPort_ = 0;
    int clientCount_ = 0;
    std::vector<Client> clients_;
};

} // namespace testfiles
