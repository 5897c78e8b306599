// http: connections and their requests, and the download poller; the
// answer to a request is read by http_answer.
#include "files/http.h"

#include <algorithm>
#include <cerrno>

#include "core/hl_alert.h"
#include "core/hl_log.h"
#include "core/hl_utils.h"
#include "files/file_error.h"
#include "files/http_answer.h"
#include "files/http_lookup.h"
#include "files/pref.h"

HTTP_client_rec HTTP_client;
char HTTP_receive_buffer[HTTP_receive_size];
const std::string HTTP_user_agent = std::string("Installer-") + "IBM/" + HL_build_label;

// The higher layer's clock (see HTTP_hooks).
static HTTP_hooks http_plug;

// The proxy settings are the installer preference file's keys from the start.
[[maybe_unused]] static const bool http_proxy_linked =
    PREF_tie_text(PREF_installer_file, "_proxy_host", &HTTP_client.proxy_host) &&
    PREF_tie_text(PREF_installer_file, "_proxy_port", &HTTP_client.proxy_port_text) &&
    PREF_tie_int(PREF_installer_file, "_proxy_port_int", &HTTP_client.proxy_port);

void HTTP_set_hooks(const HTTP_hooks& hooks)
{
    http_plug = hooks;
}

const HTTP_hooks& HTTP_get_hooks()
{
    return http_plug;
}

static float http_now()
{
    return http_plug.now ? http_plug.now() : float(HL_seconds());
}

float HTTP_now()
{
    return http_now();
}

static struct {
    bool first_poll_done = false;   // the first HTTP_poll_download has run
    bool sockets_started = false;   // PCNXSocket::startup has been called
    std::string bad_port_logged;    // the last unusable proxy port logged, as named; "": none
} http_state;

static const float http_idle_limit = 60.0f;   // seconds of the now hook

// ---------------------------------------------------------------------------
// Connections

HTTP_connection::~HTTP_connection()
{
    if (file)
        std::fclose(file);
    delete socket;
    for (HTTP_attempt& a : racing)
        delete a.socket;
}

int HTTP_connection::GetStat()
{
    if (!socket)
        return HTTP_stat_no_socket;
    HTTP_connection_race(*this);
    switch (socket->poll_state()) {
    case PCNX_connecting: return HTTP_stat_connecting;
    case PCNX_error: return HTTP_stat_socket_error;
    case PCNX_closed: return HTTP_stat_done;
    default: break;
    }
    if (HTTP_cut_short(*this))
        return HTTP_stat_done;
    if (!request.empty())
        return HTTP_stat_sending;
    if (!headers_complete)
        return HTTP_stat_headers;
    return content_length == received ? HTTP_stat_done : HTTP_stat_receiving;
}

int HTTP_connection::GetOSErr() const
{
    if (os_error != 0)
        return os_error;
    return socket ? socket->last_error() : FILE_ERR_NET_NO_CONNECTION;
}

HTTP_connection* HTTP_connection_open(uint32_t address, uint16_t port)
{
    std::vector<PLAT_sock_address> addresses;
    if (address != 0)
        addresses.push_back(PLAT_sock_ipv4(address));
    return HTTP_connection_open(addresses, port);
}

// Starts the connect to c's next address; the attempt before it, when it
// still connects, goes on beside it.
static void http_start_attempt(HTTP_connection& c)
{
    if (c.socket && c.socket->poll_state() == PCNX_connecting)
        c.racing.push_back({c.socket, c.address});
    else
        delete c.socket;
    c.address = c.addresses[c.next_address++];
    c.socket = new PCNXSocket(0, false, c.address.family);
    c.socket->connect(c.address, c.port);
    c.next_attempt = http_now() + HTTP_attempt_delay;
}

HTTP_connection* HTTP_connection_open(const std::vector<PLAT_sock_address>& addresses, uint16_t port)
{
    HTTP_connection* c = new HTTP_connection;
    c->addresses = addresses;
    c->port = port;
    c->last_activity = http_now();
    if (addresses.empty()) {
        c->os_error = FILE_ERR_NET_NO_SERVER;
        return c;
    }
    c->status = -1;
    http_start_attempt(*c);
    return c;
}

static void http_close_racing(HTTP_connection& c)
{
    for (HTTP_attempt& a : c.racing)
        delete a.socket;
    c.racing.clear();
}

// Makes the earlier attempt racing[i] c's socket, closing the one before.
static void http_take_racing(HTTP_connection& c, size_t i)
{
    delete c.socket;
    c.socket = c.racing[i].socket;
    c.address = c.racing[i].address;
    c.racing.erase(c.racing.begin() + std::ptrdiff_t(i));
}

// Whether an earlier attempt of c has connected: then it is c's socket.
// Failed ones are dropped on the way.
static bool http_racing_won(HTTP_connection& c)
{
    for (size_t i = 0; i < c.racing.size();) {
        const uint8_t st = c.racing[i].socket->poll_state();
        if (st == PCNX_connected) {
            http_take_racing(c, i);
            return true;
        }
        if (st == PCNX_connecting) {
            ++i;
            continue;
        }
        delete c.racing[i].socket;
        c.racing.erase(c.racing.begin() + std::ptrdiff_t(i));
    }
    return false;
}

void HTTP_connection_race(HTTP_connection& c)
{
    while (c.socket && (!c.racing.empty() || c.next_address < c.addresses.size())) {
        const uint8_t st = c.socket->poll_state();
        if (st == PCNX_connected || http_racing_won(c)) {
            http_close_racing(c);   // the first to connect carries the connection
            c.next_address = c.addresses.size();
            return;
        }
        const bool failed = st != PCNX_connecting;
        if (c.next_address < c.addresses.size() && (failed || http_now() >= c.next_attempt)) {
            http_start_attempt(c);
            continue;   // it may have connected or failed at once
        }
        if (failed && !c.racing.empty()) {
            http_take_racing(c, c.racing.size() - 1);   // still connecting: it stands for c now
            continue;
        }
        return;
    }
}

void HTTP_connection_close(HTTP_connection* c)
{
    delete c;
}

bool HTTP_connection_reusable(HTTP_connection& c, uint32_t address, uint16_t port)
{
    return HTTP_connection_reusable(c, std::vector<PLAT_sock_address>{PLAT_sock_ipv4(address)}, port);
}

bool HTTP_connection_reusable(HTTP_connection& c, const std::vector<PLAT_sock_address>& addresses,
                              uint16_t port)
{
    auto it = c.headers.find("Connection");
    if (it != c.headers.end() && it->second == "close")
        return false;
    if (c.overrun || c.port != port || !c.socket ||
        std::find(addresses.begin(), addresses.end(), c.address) == addresses.end())
        return false;
    if (c.socket->poll_state() != PCNX_connected)
        return false;
    // No answer is due: a read that finds anything (the end of the stream a
    // server sent when it ended the idle connection, or bytes nobody asked
    // for) means the next request would be lost on this connection.
    if (c.socket->read(HTTP_receive_buffer, HTTP_receive_size) != 0)
        return false;
    return !c.socket->at_eof();
}

static void http_append_path(std::string& out, const std::string& path)
{
    for (char ch : path) {
        if (ch == ' ')
            out += "%20";
        else
            out += ch;
    }
}

void HTTP_send_request(HTTP_connection& c, const std::string& path, bool post,
                       const HTTP_header_map& headers, const char* body, int body_length,
                       const std::string* destination)
{
    c.request.clear();
    ++c.requests;
    c.last_activity = http_now();
    HTTP_answer_begin(c, destination);

    auto host = headers.find("Host");
    std::string& r = c.request;
    r += post ? "POST " : "GET ";
    r += "http://";
    r += host != headers.end() ? host->second : std::string();
    http_append_path(r, path);
    r += " HTTP/1.1\r\n";
    for (const auto& [name, value] : headers)
        r += name + ": " + value + "\r\n";
    if (body)
        r += "Content-Length: " + std::to_string(body_length) + "\r\n";
    r += "\r\n";
    if (body && body_length > 0)
        r.append(body, size_t(body_length));
}

std::string HTTP_connection_reason(const HTTP_connection& c)
{
    return c.reason;
}

void HTTP_pump(HTTP_connection& c)
{
    if (!c.socket)
        return;
    HTTP_connection_race(c);
    uint8_t st = c.socket->poll_state();
    if (st == PCNX_closed || st == PCNX_error) {
        if (c.file) {
            std::fclose(c.file);
            c.file = nullptr;
        }
        return;
    }
    if (st != PCNX_connected)
        return;
    if (!c.request.empty()) {
        int sent = c.socket->write(c.request.data(), int(c.request.size()));
        if (sent > 0)
            c.request.erase(0, size_t(sent));
    }
    int n = c.socket->read(HTTP_receive_buffer, HTTP_receive_size);
    if (n > 0)
        HTTP_take_bytes(c, HTTP_receive_buffer, size_t(n));
    else if (n == 0 && c.socket->at_eof())
        HTTP_take_end(c);
}

// ---------------------------------------------------------------------------
// The poller

HTTP_client_rec::~HTTP_client_rec()
{
    for (HTTP_connection* c : connections)
        HTTP_connection_close(c);
}

void HTTP_reserve_slots(HTTP_connection_index index)
{
    size_t want = size_t(index) + 1;
    if (HTTP_client.connections.size() < want)
        HTTP_client.connections.resize(want, nullptr);
    if (HTTP_client.resolver_calls.size() < want)
        HTTP_client.resolver_calls.resize(want, nullptr);
    while (HTTP_client.host_records.size() < want)
        HTTP_client.host_records.emplace_back();
    if (HTTP_client.failures.size() < want)
        HTTP_client.failures.resize(want);
}

// The fatal checks of our own callers' arguments.
static void http_net_check(const std::string& server, const std::string& path)
{
    if (server.back() == '/' || server.back() == '\\')
        ZAZIZU_alert(0, "net_check error! You have a dirchar at the end of the server name!",
                     "You should not!",
                     "Our convention is that a server name is simply a server name... with no slash!",
                     server, t_crash, "http", 354);
    if (path[0] != '/' && path[0] != '\\')
        ZAZIZU_alert(0, "net_check error! You do not have a dirchar at the beginning of the directory name!",
                     "You should!",
                     "Our convention is that a directory name does start with a slash because it must include the hard drive,which is a dir char on unix!",
                     path, t_crash, "http", 355);
}

bool HTTP_server_name_ok(const std::string& server)
{
    return !server.empty() &&
           std::none_of(server.begin(), server.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x21; });
}

// A server or path we refuse to put on the wire: empty, or holding a byte
// below 0x21 (a path may hold spaces, which go out as "%20").
static bool http_target_ok(const std::string& server, const std::string& path)
{
    if (!HTTP_server_name_ok(server) || path.empty())
        return false;
    for (unsigned char ch : path)
        if (ch < 0x21 && ch != ' ')
            return false;
    return true;
}

// `s` with every backslash as "/": `s` itself when it has none (so a poll
// allocates nothing), else `copy` changed.
static const std::string& http_forward_slashes(const std::string& s, std::string& copy)
{
    if (s.find('\\') == std::string::npos)
        return s;
    copy = s;
    std::replace(copy.begin(), copy.end(), '\\', '/');
    return copy;
}

static void http_drop_connection(HTTP_connection_index k)
{
    HTTP_connection_close(HTTP_client.connections[k]);
    HTTP_client.connections[k] = nullptr;
}

static void http_log_timeout(const std::string& local, const std::string& server,
                             const std::string& path)
{
    HL_log << "Timeout for " << local << "\n"
           << "   server     =" << HL_outside(server) << "\n"
           << "   file       =" << HL_outside(path) << "\n\n";
    HL_log.flush();
}

static void http_log_error(HTTP_connection& c, const std::string& local,
                           const std::string& server, const std::string& path)
{
    HL_log << "HTTP Error for " << local << "\n"
           << "   server     =" << HL_outside(server) << "\n"
           << "   file       =" << HL_outside(path) << "\n"
           << "   IsDone     =" << (c.IsDone() ? 1 : 0) << "\n"
           << "   IsComplete =" << (c.IsComplete() ? 1 : 0) << "\n"
           << "   IsErr      =" << (c.IsErr() ? 1 : 0) << "\n"
           << "   GetStat    =" << c.GetStat() << "\n"
           << "   GetOSErr   =" << c.GetOSErr() << "\n"
           << "   response   =" << HL_outside(HTTP_connection_reason(c)) << " (#" << c.status << ")\n\n";
    HL_log.flush();
}

// The most body bytes c's answer may have: its announced length when it
// has one, within the caller's limit.
static int64_t http_allowed_body(const HTTP_connection& c)
{
    return c.content_length >= 0 ? std::min(c.content_length, c.body_limit) : c.body_limit;
}

// What was wrong with the framing of c's body when its os_error says so
// (EPROTO): a broken chunked coding, a transfer coding we do not read, or a
// Content-Length that is not one plain number. "" otherwise.
static std::string http_coding_problem(const HTTP_connection& c)
{
    if (c.os_error != EPROTO)
        return std::string();
    if (!c.refusal.empty())
        return c.refusal;
    if (!c.headers_complete)
        return std::string();
    if (c.chunked)
        return std::string("the chunked body is broken: ") + HTTP_chunk_text(c.chunks.code);
    auto coding = c.headers.find("Transfer-Encoding");
    if (coding != c.headers.end())
        return "the transfer coding \"" + coding->second + "\" is not one this client reads";
    auto length = c.headers.find("Content-Length");
    const std::string said = length != c.headers.end() ? length->second : std::string();
    return "the Content-Length \"" + said + "\" is not one plain decimal number";
}

// A line before the error block for the failures a limit or rule of ours
// decided, which its numbers alone do not tell.
static void http_log_limit(const HTTP_connection& c, const std::string& local)
{
    if (c.os_error == EMSGSIZE && !c.headers_complete)
        HL_log << "HTTP: the answer for " << local << " passed " << HTTP_header_limit
               << " bytes of header block.\n";
    else if (c.os_error == EFBIG && c.overrun)
        HL_log << "HTTP: the body for " << local << " passed the "
               << http_allowed_body(c) << " bytes it may have.\n";
    else if (const std::string problem = http_coding_problem(c); !problem.empty())
        HL_log << "HTTP: the answer for " << local << ": " << problem << ".\n";
}

std::string HTTP_failure_text(HTTP_connection_index k)
{
    return k < HTTP_client.failures.size() ? HTTP_client.failures[k] : std::string();
}

// Fails the download on index k, keeping `what` for HTTP_failure_text.
static HTTP_result http_fail(HTTP_connection_index k, std::string what)
{
    HTTP_client.failures[k] = std::move(what);
    return HTTP_failed;
}

// Whether c's status fails the download: outside 200 to 299, or a 204,
// which brings no file.
static bool http_status_fails(const HTTP_connection& c)
{
    return c.status < 200 || c.status > 299 || c.status == 204;
}

// What a failed answer met, shortest first: a limit of ours, the system's
// error, the server's status, or an end before the answer was whole.
static std::string http_describe(HTTP_connection& c)
{
    if (c.os_error == EMSGSIZE && !c.headers_complete)
        return "the header block passed " + std::to_string(HTTP_header_limit) + " bytes";
    if (c.os_error == EFBIG && c.overrun)
        return "the body passed the " + std::to_string(http_allowed_body(c)) + " bytes it may have";
    if (const std::string problem = http_coding_problem(c); !problem.empty())
        return problem;
    if (const int err = c.GetOSErr())
        return FILE_error_text(err);
    if (c.status > 0 && http_status_fails(c))
        return "status " + std::to_string(c.status) + " " + HTTP_connection_reason(c);
    if (!c.headers_complete && c.socket && c.socket->connect_error())
        return FILE_error_text(c.socket->connect_error());
    if (!c.headers_complete)
        return "the connection ended before the answer's headers";
    const std::string of = c.content_length >= 0 ? " of " + std::to_string(c.content_length) : "";
    const std::string where = c.chunked ? ", before the last chunk" : "";
    return "the connection ended after " + std::to_string(c.received) + of + " body bytes" + where;
}

uint16_t HTTP_request_port()
{
    const int port = HTTP_client.proxy_port;
    if (port == 0)
        return 80;
    if (port >= 1 && port <= 65535)
        return uint16_t(port);
    // -1 marks a port text that is no number: the text is named instead.
    const std::string named = port == -1 && !HTTP_client.proxy_port_text.empty()
                                  ? "\"" + HTTP_client.proxy_port_text + "\""
                                  : std::to_string(port);
    if (http_state.bad_port_logged != named) {
        http_state.bad_port_logged = named;
        HL_log << "HTTP: the proxy port " << named << " is not a port from 1 to 65535; port 80 is used.\n";
        HL_log.flush();
    }
    return 80;
}

// The Host field's value (and the request line's host) for `server`: an
// IPv6 address in brackets, everything else as it stands.
static std::string http_host_field(const std::string& server)
{
    PLAT_sock_address a;
    if (server.front() != '[' && PCNXSocket::literal(server.c_str(), &a) && a.family == PLAT_SOCK_IPV6)
        return "[" + server + "]";
    return server;
}

// Queues the GET of `path` on index k for the cached address of `server`,
// reusing k's connection when it allows.
static void http_queue_request(HTTP_connection_index k, const std::vector<PLAT_sock_address>& addresses,
                               const std::string& server, const std::string& path,
                               const std::string& local, uint64_t body_limit)
{
    http_net_check(server, path);
    const HTTP_header_map headers{{"Host", http_host_field(server)}, {"User-agent", HTTP_user_agent}};
    const uint16_t port = HTTP_request_port();
    HTTP_connection*& c = HTTP_client.connections[k];
    if (c && !HTTP_connection_reusable(*c, addresses, port))
        http_drop_connection(k);
    if (!c)
        c = HTTP_connection_open(addresses, port);
    HTTP_send_request(*c, path, false, headers, nullptr, 0, &local);
    c->body_limit = int64_t(std::min<uint64_t>(body_limit, INT64_MAX));
}

// A request on a kept-alive connection that the peer ended before a byte of
// the answer came: the peer most likely closed the idle connection as the
// request went out, so the request is sent once more on a new connection.
static bool http_lost_on_kept_connection(const HTTP_connection& c)
{
    return c.requests > 1 && !c.answered && c.os_error == 0 && c.socket &&
           (c.ended || c.socket->poll_state() == PCNX_closed || c.socket->poll_state() == PCNX_error);
}

// One call, in order: look the server (or the proxy) up once per run, open
// or reuse k's connection and queue the request while k is idle, pump once,
// then judge: running while the answer comes in and 60 s of the frame clock
// have not passed without progress; done for a complete 2xx answer but a
// 204 (the connection stays for k's next request); else failed, with a log
// block, and the connection destroyed. A name that was not found fails at
// once, for the rest of the run, without a log line.
HTTP_result HTTP_poll_download(HTTP_connection_index k, const std::string& server_in,
                               const std::string& path_in, const std::string& local,
                               uint64_t body_limit)
{
    HTTP_reserve_slots(k);
    if (!http_state.first_poll_done) {
        http_state.first_poll_done = true;
        if (!http_state.sockets_started)
            PCNXSocket::startup();
        http_state.sockets_started = true;
    }
    std::string server_copy, path_copy;   // used only when a backslash must change
    const std::string& server = http_forward_slashes(server_in, server_copy);
    const std::string& path = http_forward_slashes(path_in, path_copy);
    if (!http_target_ok(server, path)) {
        HL_log << "HTTP: refused to request " << local
               << ": the server name or path is empty or holds a control character.\n";
        HL_log.flush();
        return http_fail(k, "the server name or path is empty or holds a control character");
    }

    HTTP_connection* c = HTTP_client.connections[k];
    const bool idle = !(c && c->content_length != c->received);
    if (idle) {
        const std::vector<PLAT_sock_address>* addresses = nullptr;
        std::string failure;
        switch (HTTP_lookup_for(k, server, &addresses, &failure)) {
        case HTTP_lookup_running: return HTTP_running;
        case HTTP_lookup_failed: return http_fail(k, std::move(failure));
        case HTTP_lookup_found: break;
        }
        http_queue_request(k, *addresses, server, path, local, body_limit);
        c = HTTP_client.connections[k];
    }
    if (!c)
        return HTTP_running;

    HTTP_pump(*c);
    if (c->GetStat() != HTTP_stat_done && c->content_length != c->received && !c->IsErr()) {
        if (http_now() <= c->last_activity + http_idle_limit)
            return HTTP_running;
        http_log_timeout(local, server, path);
        http_drop_connection(k);
        return http_fail(k, "no progress for " + std::to_string(int(http_idle_limit)) + " s");
    }
    if (!http_status_fails(*c) && c->IsComplete() && !c->IsErr())
        return HTTP_done;
    if (http_lost_on_kept_connection(*c)) {
        HL_log << "HTTP: the kept-alive connection ended before answering for " << local
               << "; the request goes out again on a new connection.\n";
        HL_log.flush();
        const std::vector<PLAT_sock_address> addresses = c->addresses;
        http_drop_connection(k);
        http_queue_request(k, addresses, server, path, local, body_limit);
        return HTTP_running;
    }
    http_log_limit(*c, local);
    http_log_error(*c, local, server, path);
    std::string what = http_describe(*c);
    http_drop_connection(k);
    return http_fail(k, std::move(what));
}

HTTP_wait_rec HTTP_waits_for(HTTP_connection_index k)
{
    if (k < HTTP_client.resolver_calls.size() && HTTP_client.resolver_calls[k])
        return PLAT_lookup_done(*HTTP_client.resolver_calls[k]) ? HTTP_wait_rec{} : HTTP_wait_rec{HTTP_wait_lookup, -1};
    HTTP_connection* c = k < HTTP_client.connections.size() ? HTTP_client.connections[k] : nullptr;
    if (!c || !c->socket)
        return {};
    HTTP_connection_race(*c);
    const int handle = c->socket->handle();
    switch (c->socket->poll_state()) {
    case PCNX_connecting:
        return {HTTP_wait_writable, handle, c->next_address < c->addresses.size() ? c->next_attempt : 0.0f};
    case PCNX_connected: break;
    default: return {};
    }
    if (!c->request.empty())
        return {HTTP_wait_writable, handle};
    if (c->headers_complete && c->content_length == c->received)
        return {};
    return {c->socket->at_eof() ? HTTP_wait_stalled : HTTP_wait_readable, handle};
}

void HTTP_drop(HTTP_connection_index k)
{
    HTTP_reserve_slots(k);
    http_drop_connection(k);
}

void HTTP_reset_client()
{
    HTTP_client.resolver_calls.clear();   // abandoned: they end on their own threads
    HTTP_client.lookups.clear();
    for (HTTP_connection*& c : HTTP_client.connections) {
        HTTP_connection_close(c);
        c = nullptr;
    }
    HTTP_client.host_records.clear();
    HTTP_client.host_cache.clear();
    HTTP_client.failures.clear();
    HTTP_client.proxy_host.clear();
    HTTP_client.proxy_port_text.clear();
    HTTP_client.proxy_port = 0;
    http_state.bad_port_logged.clear();
}
