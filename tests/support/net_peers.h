/*
 * Starts local servers and child processes and stops them again through their destructors. The two
 * in-process servers share one pattern: the constructor binds port 0, reads back the port the
 * kernel chose and starts an accept thread that gives each connection its own thread; the
 * destructor shuts sockets down to wake blocked calls, then joins. NginxServer combines the
 * pieces: it writes a configuration into a temporary folder, spawns nginx as a ChildProcess on a
 * port from FreePort, polls it with WaitForPort and proxies /echo/ to an HttpEchoServer.
 * MakeTestCa supplies the certificates that switch WsTestServer to TLS.
 */
#pragma once
// Loopback peers for the networking tests and benchmarks: a WebSocket server
// of our own (plain or TLS), a small HTTP echo handler, nginx started on a
// free port with a temporary configuration, a child-process runner, and a
// test CA made in-process with OpenSSL. Everything listens on 127.0.0.1 only.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.h"

// POSIX leaves it to the program to declare environ; it is passed to posix_spawn so that the child
// inherits the environment.
extern char** environ;

namespace ardel::testpeers {

namespace beast = boost::beast;
namespace asio = boost::asio;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

using testsupport::TempDir;

// Creates missing parent folders and replaces an existing file, which lets NginxServer rewrite
// nginx.conf on each attempt.
inline void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// Binds to port 0, lets the kernel pick and reads the choice back with getsockname. The socket is
// closed before returning, so the port is free but not reserved, and another process can take it
// before the caller binds; the retry in NginxServer covers that case.
inline unsigned short FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        throw std::runtime_error("no free port");
    }
    ::close(fd);
    return ntohs(a.sin_port);
}

// Tries a TCP connect about every 20 ms until one succeeds or the limit has passed. Each try uses
// a new socket, because POSIX leaves a socket's state unspecified after a failed connect. A limit
// of zero returns false without trying.
inline bool WaitForPort(unsigned short port, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        if (ok) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A child process with its stdout on a pipe; killed and reaped on destruction.
class ChildProcess {
public:
    // argv needs at least the program, given as a path, since posix_spawn does not search PATH.
    // The child's descriptor 1 becomes the write end of the pipe, and ReadLine reads the other
    // end.
    explicit ChildProcess(const std::vector<std::string>& argv) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<char*> args;
        // The pointers refer to the strings in argv, which outlive the call; the list has to end
        // in a null pointer.
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        int rc = posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // The parent has closed its copy of the write end by now; otherwise read would not report
        // end of file after the child has gone.
        m_out = fds[0];
        // posix_spawn returns the error number directly. The destructor does not run when a
        // constructor throws, so the read end is closed here.
        if (rc != 0) {
            ::close(m_out);
            throw std::runtime_error("cannot start " + argv[0]);
        }
    }
    // The wait has no time limit, so the child has to be one that exits on SIGTERM.
    ~ChildProcess() {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        ::close(m_out);
    }
    // One line of the child's stdout, or nullopt after the time limit.
    std::optional<std::string> ReadLine(std::chrono::milliseconds limit) {
        // The deadline is fixed once, so several short reads together still share one limit.
        auto until = std::chrono::steady_clock::now() + limit;
        while (true) {
            // Buffered text comes first: if one read brings "a\nb\n", this call returns a and
            // leaves the rest, and the next call returns b without polling, even with a limit of
            // zero.
            if (auto nl = m_buf.find('\n'); nl != std::string::npos) {
                std::string line = m_buf.substr(0, nl);
                m_buf.erase(0, nl + 1);
                return line;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            // The cast rounds down, so less than a millisecond counts as time over. The check also
            // keeps a negative value, which poll takes as no limit, from reaching poll.
            if (left.count() <= 0) return std::nullopt;
            pollfd p{m_out, POLLIN, 0};
            // A timeout or an interrupted poll goes round again, and the check above decides
            // whether time is left.
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[512];
            ssize_t n = ::read(m_out, chunk, sizeof chunk);
            // End of file or a read error; text without a final newline stays in m_buf and is not
            // returned.
            if (n <= 0) return std::nullopt;
            m_buf.append(chunk, static_cast<std::size_t>(n));
        }
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_buf;
};

// ------------------------------------------------------------------ test CA

struct TestCa {
    std::string caPem;      // the CA certificate
    std::string serverCert; // for 127.0.0.1 and localhost, signed by the CA
    std::string serverKey;
};

// Writes the key as unencrypted PEM into a memory BIO. The data pointer belongs to the BIO, so the
// bytes are copied into the string before BIO_free.
inline std::string PemOf(EVP_PKEY* key) {
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    long n = BIO_get_mem_data(b, &data);
    std::string out(data, static_cast<std::size_t>(n));
    BIO_free(b);
    return out;
}

inline std::string PemOf(X509* cert) {
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(b, cert);
    char* data = nullptr;
    long n = BIO_get_mem_data(b, &data);
    std::string out(data, static_cast<std::size_t>(n));
    BIO_free(b);
    return out;
}

// Makes a self-signed CA and a server certificate signed by it, with new keys on each call, so a
// client needs the caPem from the same TestCa as the server. The OpenSSL objects are freed here
// and only PEM text leaves.
inline TestCa MakeTestCa() {
    auto makeCert = [](EVP_PKEY* key, const char* cn, X509* issuer, EVP_PKEY* issuerKey, bool ca) {
        X509* c = X509_new();
        // Version numbers count from zero, so 2 means X.509 v3, which extensions require.
        X509_set_version(c, 2);
        // A serial number has to be unique per issuer, and the CA issues both certificates.
        ASN1_INTEGER_set(X509_get_serialNumber(c), ca ? 1 : 2);
        // Valid from an hour ago, which tolerates a small clock difference, until a day from now.
        X509_gmtime_adj(X509_getm_notBefore(c), -3600);
        X509_gmtime_adj(X509_getm_notAfter(c), 3600L * 24);
        X509_set_pubkey(c, key);
        X509_NAME* name = X509_get_subject_name(c);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
        // Without an issuer the certificate names itself, and further down it is signed with its
        // own key.
        X509_set_issuer_name(c, issuer ? X509_get_subject_name(issuer) : name);
        X509V3_CTX v3;
        X509V3_set_ctx_nodb(&v3);
        X509V3_set_ctx(&v3, issuer ? issuer : c, c, nullptr, nullptr, 0);
        auto add = [&](int nid, const char* value) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
            // X509_add_ext stores a copy, so the extension is freed right after.
            X509_add_ext(c, ext, -1);
            X509_EXTENSION_free(ext);
        };
        if (ca) {
            add(NID_basic_constraints, "critical,CA:TRUE");
            add(NID_key_usage, "critical,keyCertSign,cRLSign");
        } else {
            add(NID_basic_constraints, "CA:FALSE");
            // Clients match the host against these names; an address is matched by an IP entry,
            // not by a DNS one.
            add(NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        }
        // The signature covers the fields and extensions set above, so it comes last.
        X509_sign(c, issuerKey ? issuerKey : key, EVP_sha256());
        return c;
    };
    EVP_PKEY* caKey = EVP_EC_gen("P-256");
    EVP_PKEY* serverKey = EVP_EC_gen("P-256");
    X509* ca = makeCert(caKey, "ardel test CA", nullptr, nullptr, true);
    X509* server = makeCert(serverKey, "127.0.0.1", ca, caKey, false);
    TestCa out{PemOf(ca), PemOf(server), PemOf(serverKey)};
    X509_free(ca);
    X509_free(server);
    EVP_PKEY_free(caKey);
    EVP_PKEY_free(serverKey);
    return out;
}

// --------------------------------------------------------- WebSocket server

// Echoes text and binary messages. Text commands:
//   "!close CODE REASON"  closes with that code and reason
//   "!burst N SIZE"       sends N binary messages of SIZE bytes (first 4 bytes: index, big-endian)
//   "!drop"               drops the TCP connection without a close frame
//   "!text WORDS"         sends WORDS back as a text message
// Commands may come as text or binary messages.
class WsTestServer {
public:
    // With a CA, the server speaks TLS with its server certificate.
    explicit WsTestServer(const TestCa* tls = nullptr) : m_acceptor(m_io) {
        // The certificate and key are parsed into m_ssl here, so tls need not outlive the
        // constructor.
        if (tls) {
            m_ssl.emplace(asio::ssl::context::tls_server);
            m_ssl->use_certificate_chain(asio::buffer(tls->serverCert));
            m_ssl->use_private_key(asio::buffer(tls->serverKey), asio::ssl::context::pem);
        }
        tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
        m_acceptor.open(ep.protocol());
        m_acceptor.set_option(asio::socket_base::reuse_address(true));
        m_acceptor.bind(ep);
        m_acceptor.listen();
        // The number is known once bind has run. The socket is listening before the thread starts,
        // so a client can connect as soon as the constructor returns.
        m_port = m_acceptor.local_endpoint().port();
        m_thread = std::thread([this] { AcceptLoop(); });
    }
    ~WsTestServer() {
        // The order matters. Shutting down the listening socket wakes the blocked accept, and
        // m_stop ends the loop. Once the accept thread is joined, m_sessions and m_fds no longer
        // grow. The session threads wait in blocking reads, so sockets are shut down before those
        // threads are joined.
        m_stop = true;
        ::shutdown(m_acceptor.native_handle(), SHUT_RDWR);
        m_thread.join();
        {
            std::lock_guard guard(m_lock);
            for (int fd : m_fds) ::shutdown(fd, SHUT_RDWR);
        }
        for (auto& t : m_sessions) t.join();
    }

    unsigned short port() const { return m_port; }
    std::string url(const std::string& path = "/") const {
        return std::string(m_ssl ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(m_port) + path;
    }
    int pings() const { return m_pings.load(); }
    int connections() const { return m_connections.load(); }
    int closesReceived() const { return m_closes.load(); }
    // Time of the first ping since the connection count last changed.
    std::optional<std::chrono::steady_clock::time_point> firstPing() const {
        std::lock_guard guard(m_lock);
        return m_firstPing;
    }
    // Returns a copy, since session threads may append while the caller reads.
    std::vector<std::string> received() const {
        std::lock_guard guard(m_lock);
        return m_received;
    }

private:
    void AcceptLoop() {
        while (!m_stop) {
            boost::system::error_code ec;
            tcp::socket s(m_io);
            m_acceptor.accept(s, ec);
            if (ec || m_stop) return;
            {
                std::lock_guard guard(m_lock);
                m_fds.push_back(s.native_handle());
                m_firstPing.reset();
            }
            ++m_connections;
            m_sessions.emplace_back([this, sock = std::move(s)]() mutable {
                // An exception that left a thread's function would end the whole process.
                try {
                    if (m_ssl) {
                        websocket::stream<beast::ssl_stream<tcp::socket>> ws(std::move(sock), *m_ssl);
                        // The TLS handshake comes first; Serve then does the WebSocket upgrade
                        // over it.
                        ws.next_layer().handshake(asio::ssl::stream_base::server);
                        Serve(ws);
                    } else {
                        websocket::stream<tcp::socket> ws(std::move(sock));
                        Serve(ws);
                    }
                } catch (const std::exception&) {
                    // the peer went away or the server is stopping
                }
            });
        }
    }

    // Handles one connection until it ends, for plain and TLS streams alike. A failing accept
    // throws and is caught in AcceptLoop; read and write errors come back in ec.
    template <class Ws>
    void Serve(Ws& ws) {
        // Beast runs this callback inside ws.read on the session thread and answers pings itself,
        // so it only keeps the statistics. m_pings is atomic, but m_firstPing needs the lock.
        ws.control_callback([this](websocket::frame_type kind, beast::string_view) {
            if (kind == websocket::frame_type::ping) {
                ++m_pings;
                std::lock_guard guard(m_lock);
                if (!m_firstPing) m_firstPing = std::chrono::steady_clock::now();
            } else if (kind == websocket::frame_type::close) {
                ++m_closes;
            }
        });
        ws.accept();
        beast::flat_buffer buffer;
        while (true) {
            boost::system::error_code ec;
            ws.read(buffer, ec);
            if (ec) return;
            std::string msg = beast::buffers_to_string(buffer.data());
            // Reads append to the buffer, so without this the next message would start with the
            // bytes of this one.
            buffer.consume(buffer.size());
            // Kept for the echo at the end, because the commands below leave the stream set to
            // text or binary for later writes.
            bool text = ws.got_text();
            {
                std::lock_guard guard(m_lock);
                m_received.push_back(msg);
            }
            if (msg.starts_with("!close ")) {
                // For "!close 4001 bye" the rest is "4001 bye": the number is read first, getline
                // then gives " bye", and the leading space is dropped.
                std::istringstream in(msg.substr(7));
                int code = 1000;
                in >> code;
                std::string reason;
                std::getline(in, reason);
                if (!reason.empty() && reason.front() == ' ') reason.erase(0, 1);
                websocket::close_reason why(static_cast<std::uint16_t>(code));
                why.reason = reason;
                ws.close(why, ec);
                // Drain until the peer's close arrives.
                while (!ec) ws.read(buffer, ec);
                return;
            }
            if (msg.starts_with("!burst ")) {
                std::istringstream in(msg.substr(7));
                int n = 0;
                std::size_t size = 0;
                in >> n >> size;
                // At least 4 bytes, since the index is written into them: message 258 starts with
                // the bytes 0, 0, 1, 2.
                std::string payload(std::max<std::size_t>(size, 4), 'x');
                ws.binary(true);
                for (int i = 0; i < n && !ec; ++i) {
                    payload[0] = static_cast<char>(i >> 24);
                    payload[1] = static_cast<char>(i >> 16);
                    payload[2] = static_cast<char>(i >> 8);
                    payload[3] = static_cast<char>(i);
                    ws.write(asio::buffer(payload), ec);
                }
                continue;
            }
            if (msg.starts_with("!text ")) {
                ws.text(true);
                ws.write(asio::buffer(msg.substr(6)), ec);
                if (ec) return;
                continue;
            }
            if (msg == "!drop") {
                ::shutdown(beast::get_lowest_layer(ws).native_handle(), SHUT_RDWR);
                return;
            }
            ws.text(text);
            ws.write(asio::buffer(msg), ec);
            if (ec) return;
        }
    }

    // Declared first because the acceptor is built on it, and so destroyed last. No thread runs
    // it, as the socket calls here are synchronous.
    asio::io_context m_io;
    std::optional<asio::ssl::context> m_ssl;
    tcp::acceptor m_acceptor;
    unsigned short m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::list<std::thread> m_sessions;  // accept thread only until the destructor joins it
    mutable std::mutex m_lock;          // guards m_fds, m_received, m_firstPing
    std::vector<int> m_fds;
    std::vector<std::string> m_received;
    std::optional<std::chrono::steady_clock::time_point> m_firstPing;
    std::atomic<int> m_pings{0};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_closes{0};
};

// ------------------------------------------------------- HTTP echo handler

// Answers every request with its method and target, its headers (one
// "name: value" line each, in arrival order), an empty line and its body.
class HttpEchoServer {
public:
    HttpEchoServer() : m_acceptor(m_io) {
        tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
        m_acceptor.open(ep.protocol());
        m_acceptor.set_option(asio::socket_base::reuse_address(true));
        m_acceptor.bind(ep);
        m_acceptor.listen();
        m_port = m_acceptor.local_endpoint().port();
        m_thread = std::thread([this] { AcceptLoop(); });
    }
    ~HttpEchoServer() {
        // Same order as in WsTestServer: stop accepting and join, then wake the sessions and join
        // them.
        m_stop = true;
        ::shutdown(m_acceptor.native_handle(), SHUT_RDWR);
        m_thread.join();
        {
            std::lock_guard guard(m_lock);
            for (int fd : m_fds) ::shutdown(fd, SHUT_RDWR);
        }
        for (auto& t : m_sessions) t.join();
    }
    unsigned short port() const { return m_port; }

private:
    void AcceptLoop() {
        while (!m_stop) {
            boost::system::error_code ec;
            tcp::socket s(m_io);
            m_acceptor.accept(s, ec);
            if (ec || m_stop) return;
            {
                std::lock_guard guard(m_lock);
                m_fds.push_back(s.native_handle());
            }
            m_sessions.emplace_back([sock = std::move(s)]() mutable {
                // Kept outside the loop, because a read may take in bytes of the next request,
                // which the next http::read needs.
                beast::flat_buffer buffer;
                while (true) {
                    namespace http = beast::http;
                    http::request<http::string_body> req;
                    boost::system::error_code ec2;
                    http::read(sock, buffer, req, ec2);
                    if (ec2) return;
                    std::string out = std::string(req.method_string()) + " " + std::string(req.target()) + "\n";
                    for (const auto& f : req) out += std::string(f.name_string()) + ": " + std::string(f.value()) + "\n";
                    out += "\n" + req.body();
                    http::response<http::string_body> res(http::status::ok, req.version());
                    res.set(http::field::content_type, "text/plain");
                    res.body() = out;
                    res.keep_alive(req.keep_alive());
                    // Sets Content-Length from the body, so it has to follow the assignment; on a
                    // kept connection the client needs it to see where the response ends.
                    res.prepare_payload();
                    http::write(sock, res, ec2);
                    if (ec2 || !req.keep_alive()) return;
                }
            });
        }
    }
    asio::io_context m_io;
    tcp::acceptor m_acceptor;
    unsigned short m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::list<std::thread> m_sessions;
    std::mutex m_lock;  // guards m_fds
    std::vector<int> m_fds;
};

// ------------------------------------------------------------------- nginx

// nginx on a free loopback port, as the current user, from a temporary
// prefix: /small.txt, /empty.txt, /cached.txt (max-age=60), /etag.txt
// (no-cache, so revalidated with its ETag), /slow/big.bin (10 bytes/s),
// /redirect (to /small.txt), /echo/... (to the echo handler); anything else 404.
class NginxServer {
public:
    NginxServer() {
        auto html = m_dir / "htdocs";
        WriteFile(html / "small.txt", "hello from nginx\n");
        WriteFile(html / "empty.txt", "");
        WriteFile(html / "cached.txt", "cached body");
        WriteFile(html / "etag.txt", "etag body");
        // 4096 bytes at 10 bytes a second take about 410 seconds, so a request for this file stays
        // open for a long time.
        WriteFile(html / "slow" / "big.bin", std::string(4096, 'z'));
        // nginx does not create the folder for its log files.
        std::filesystem::create_directories(m_dir / "logs");
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_port = FreePort();
            std::string d = m_dir.string();
            std::ostringstream conf;
            // With daemon off nginx stays in the foreground, so the spawned pid is nginx itself
            // and the signal and wait in ChildProcess reach it. The temp paths lie in the folder
            // because the defaults may not be writable for the current user. proxy_pass has no
            // path after the port, so the echo handler gets the target with /echo/ still in front.
            conf << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
                 << "error_log " << d << "/logs/error.log;\npid " << d << "/logs/nginx.pid;\n"
                 << "events { worker_connections 256; }\n"
                 << "http {\n"
                 << "  log_format brief '$request_method $uri $status';\n"
                 << "  access_log " << d << "/logs/access.log brief;\n"
                 << "  client_body_temp_path " << d << "/body; proxy_temp_path " << d << "/proxy;\n"
                 << "  fastcgi_temp_path " << d << "/fcgi; uwsgi_temp_path " << d << "/uwsgi; scgi_temp_path " << d
                 << "/scgi;\n"
                 << "  types { text/plain txt; image/png png; application/octet-stream bin; }\n"
                 << "  keepalive_requests 100000;\n"
                 << "  server {\n"
                 << "    listen 127.0.0.1:" << m_port << ";\n"
                 << "    root " << d << "/htdocs;\n"
                 << "    location = /cached.txt { add_header Cache-Control \"max-age=60\"; }\n"
                 << "    location = /etag.txt { add_header Cache-Control \"no-cache\"; }\n"
                 << "    location /slow/ { limit_rate 10; }\n"
                 << "    location = /redirect { return 302 /small.txt; }\n"
                 << "    location /echo/ { proxy_pass http://127.0.0.1:" << m_echo.port() << "; }\n"
                 << "  }\n}\n";
            WriteFile(m_dir / "nginx.conf", conf.str());
            // -e names the error log for messages from before the configuration is read.
            m_process.emplace(std::vector<std::string>{"/usr/sbin/nginx", "-p", d, "-e", d + "/logs/error.log", "-c",
                                                       d + "/nginx.conf"});
            if (WaitForPort(m_port, std::chrono::milliseconds(5000))) return;
            // Ends the process before the next attempt rewrites its configuration.
            m_process.reset();
        }
        // The folder stays for its error log.
        throw std::runtime_error("nginx did not start; see " + (m_tmp.Keep() / "logs/error.log").string());
    }
    ~NginxServer() {
        // Stops nginx while the echo server and the folder it uses still exist.
        m_process.reset();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    const std::filesystem::path& dir() const { return m_dir; }
    // Access-log lines ("GET /small.txt 200") so far.
    std::vector<std::string> accessLog() const {
        // Read anew from disk on each call. nginx logs a request when it has finished it, so a
        // line can appear shortly after the client has its response. $uri carries no query string.
        std::ifstream in(m_dir / "logs/access.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    TempDir m_tmp{"nginx"};
    // Initialised from m_tmp, so it has to come after it.
    std::filesystem::path m_dir = m_tmp.path();
    HttpEchoServer m_echo;
    unsigned short m_port = 0;
    std::optional<ChildProcess> m_process;
};

}  // namespace ardel::testpeers
