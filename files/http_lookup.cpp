// http_lookup: lookups by name, shared by the indices that wait on them.
#include "files/http_lookup.h"

#include "core/hl_log.h"
#include "files/file_error.h"

PLAT_lookup_result HTTP_resolve_task(const char* host)
{
    return PCNXSocket::lookup(host);
}

const std::string& HTTP_peer_name(const std::string& server)
{
    return HTTP_client.proxy_host.empty() ? server : HTTP_client.proxy_host;
}

static bool http_is_proxy(const std::string& name)
{
    return !HTTP_client.proxy_host.empty() && name == HTTP_client.proxy_host;
}

// What a try that met the failed lookup of `name` failed for.
static std::string http_lookup_failure(const std::string& name, const std::string& reason)
{
    if (http_is_proxy(name))
        return "We could not find the proxy " + name + " over the network: " + reason;
    return FILE_error_text(FILE_ERR_NET_NO_SERVER) + ": " + reason;
}

// Keeps what the ended lookup `l` found, for the run.
static const HTTP_host_rec& http_keep_found(const std::string& name, const PLAT_lookup_result& found)
{
    HTTP_host_rec& rec = HTTP_client.host_cache[name];
    rec.host = name;
    rec.addresses = found.addresses;
    rec.reason.clear();
    return rec;
}

// Takes the lookups that have ended out of the table: names found into the
// host cache, failures logged (once: the table holds each lookup once).
static void http_settle_lookups()
{
    for (auto it = HTTP_client.lookups.begin(); it != HTTP_client.lookups.end();) {
        if (!PLAT_lookup_done(*it->second)) {
            ++it;
            continue;
        }
        const PLAT_lookup_result& r = PLAT_lookup_result_of(*it->second);
        if (!r.addresses.empty()) {
            http_keep_found(it->first, r);
        } else {
            HL_log << "HTTP: " << (http_is_proxy(it->first) ? "the proxy's name " : "the name ")
                   << HL_outside(it->first) << " could not be looked up: " << r.reason << ".\n";
            HL_log.flush();
        }
        it = HTTP_client.lookups.erase(it);
    }
}

// The lookup of `name` under way, started now unless one runs already.
// Address text is found at once, into the cache: null then.
static PLAT_lookup_ref http_start_lookup(const std::string& name)
{
    PLAT_sock_address literal;
    if (PCNXSocket::literal(name.c_str(), &literal)) {
        PLAT_lookup_result r;
        r.addresses.push_back(literal);
        http_keep_found(name, r);
        return nullptr;
    }
    PLAT_lookup_ref& l = HTTP_client.lookups[name];
    if (!l) {
        const PLAT_lookup_fn plug = HTTP_get_hooks().lookup;
        l = PLAT_lookup_start(name, plug ? plug : HTTP_resolve_task);
    }
    return l;
}

void HTTP_look_up(const std::string& server)
{
    const std::string& name = HTTP_peer_name(server);
    if (!HTTP_server_name_ok(name))
        return;
    http_settle_lookups();
    if (HTTP_client.host_cache.count(name) == 0)
        http_start_lookup(name);
}

HTTP_lookup_state HTTP_lookup_for(HTTP_connection_index k, const std::string& server,
                                  const std::vector<PLAT_sock_address>** addresses, std::string* failure)
{
    HTTP_reserve_slots(k);
    const std::string& name = HTTP_peer_name(server);
    HTTP_host_rec& rec = HTTP_client.host_records[k];
    PLAT_lookup_ref& call = HTTP_client.resolver_calls[k];
    if (call && PLAT_lookup_host(*call) != name)
        call.reset();   // the index asks for another name now
    http_settle_lookups();
    auto known = HTTP_client.host_cache.find(name);
    if (known == HTTP_client.host_cache.end() && !call) {
        call = http_start_lookup(name);
        known = HTTP_client.host_cache.find(name);
    }
    if (rec.server != server)
        rec.server = server;
    if (known == HTTP_client.host_cache.end() && call && PLAT_lookup_done(*call) &&
        !PLAT_lookup_result_of(*call).addresses.empty()) {
        http_settle_lookups();   // it ended since the look above
        if (HTTP_client.host_cache.count(name) == 0)
            http_keep_found(name, PLAT_lookup_result_of(*call));
        known = HTTP_client.host_cache.find(name);
    }
    if (known != HTTP_client.host_cache.end()) {
        call.reset();
        if (rec.host != name)
            rec.host = name;
        *addresses = &known->second.addresses;
        return HTTP_lookup_found;
    }
    if (!PLAT_lookup_done(*call))
        return HTTP_lookup_running;
    // Ended without an address: this try fails, and the next one looks the
    // name up again. It may have ended since the look above: its failure is
    // logged before any try reports it.
    http_settle_lookups();
    rec.host = name;
    rec.addresses.clear();
    rec.reason = PLAT_lookup_result_of(*call).reason;
    call.reset();
    *failure = http_lookup_failure(name, rec.reason);
    return HTTP_lookup_failed;
}

bool HTTP_lookup_done(HTTP_connection_index k)
{
    http_settle_lookups();
    return k >= HTTP_client.resolver_calls.size() || !HTTP_client.resolver_calls[k] ||
           PLAT_lookup_done(*HTTP_client.resolver_calls[k]);
}
