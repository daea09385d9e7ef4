// libstrophe, loaded when the first chat client is made. Linked in the usual
// way it would load at every start with the TLS and XML libraries it brings,
// and most runs (a headless match, an offline game) never sign in to chat.
// The functions below stand in for the ones the client uses: each looks up the
// real one in libstrophe.so.0 on its first call. They are hidden, so the
// library's own calls never land here. Without the library a connection
// cannot be made, and the client reports the server as unreachable.
#include <strophe.h>

#include "platform/core/LazyLibrary.h"

namespace {

engine::LazyLibrary& Strophe() {
    static engine::LazyLibrary library("libstrophe.so.0");
    return library;
}

#define CROSSRACE_XMPP(name) static const auto real = Strophe().Function<decltype(&::name)>(#name)

}  // namespace

#pragma GCC visibility push(hidden)
extern "C" {

// The fallback is 1, already disconnected, because the client's Disconnect loops until this is
// true.
int xmpp_conn_is_disconnected(xmpp_conn_t* conn) {
    CROSSRACE_XMPP(xmpp_conn_is_disconnected);
    return real ? real(conn) : 1;
}

// Without the library the client carries this null through the setters below, which then do
// nothing, until xmpp_connect_client reports the failure.
xmpp_conn_t* xmpp_conn_new(xmpp_ctx_t* ctx) {
    CROSSRACE_XMPP(xmpp_conn_new);
    return real ? real(ctx) : nullptr;
}

// Fallbacks that return a status use XMPP_EINT, an error code distinct from XMPP_EOK.
int xmpp_conn_release(xmpp_conn_t* conn) {
    CROSSRACE_XMPP(xmpp_conn_release);
    return real ? real(conn) : XMPP_EINT;
}

int xmpp_conn_set_flags(xmpp_conn_t* conn, long flags) {
    CROSSRACE_XMPP(xmpp_conn_set_flags);
    return real ? real(conn, flags) : XMPP_EINT;
}

void xmpp_conn_set_cafile(xmpp_conn_t* const conn, const char* path) {
    CROSSRACE_XMPP(xmpp_conn_set_cafile);
    if (real) real(conn, path);
}

void xmpp_conn_set_jid(xmpp_conn_t* conn, const char* jid) {
    CROSSRACE_XMPP(xmpp_conn_set_jid);
    if (real) real(conn, jid);
}

void xmpp_conn_set_pass(xmpp_conn_t* conn, const char* pass) {
    CROSSRACE_XMPP(xmpp_conn_set_pass);
    if (real) real(conn, pass);
}

int xmpp_connect_client(xmpp_conn_t* conn, const char* altdomain, unsigned short altport, xmpp_conn_handler callback,
                        void* userdata) {
    CROSSRACE_XMPP(xmpp_connect_client);
    return real ? real(conn, altdomain, altport, callback, userdata) : XMPP_EINT;
}

void xmpp_ctx_free(xmpp_ctx_t* ctx) {
    CROSSRACE_XMPP(xmpp_ctx_free);
    if (real) real(ctx);
}

xmpp_ctx_t* xmpp_ctx_new(const xmpp_mem_t* mem, const xmpp_log_t* log) {
    CROSSRACE_XMPP(xmpp_ctx_new);
    return real ? real(mem, log) : nullptr;
}

void xmpp_disconnect(xmpp_conn_t* conn) {
    CROSSRACE_XMPP(xmpp_disconnect);
    if (real) real(conn);
}

// Frees what the library allocated, such as the string from xmpp_stanza_get_text. Without the
// library that string was null, so there is nothing to free.
void xmpp_free(const xmpp_ctx_t* ctx, void* p) {
    CROSSRACE_XMPP(xmpp_free);
    if (real) real(ctx, p);
}

void xmpp_handler_add(xmpp_conn_t* conn, xmpp_handler handler, const char* ns, const char* name, const char* type,
                      void* userdata) {
    CROSSRACE_XMPP(xmpp_handler_add);
    if (real) real(conn, handler, ns, name, type, userdata);
}

void xmpp_id_handler_add(xmpp_conn_t* conn, xmpp_handler handler, const char* id, void* userdata) {
    CROSSRACE_XMPP(xmpp_id_handler_add);
    if (real) real(conn, handler, id, userdata);
}

// The client's constructor calls this before any other function here, so the first client made is
// what triggers the lookup.
void xmpp_initialize() {
    CROSSRACE_XMPP(xmpp_initialize);
    if (real) real();
}

xmpp_stanza_t* xmpp_iq_new(xmpp_ctx_t* ctx, const char* type, const char* id) {
    CROSSRACE_XMPP(xmpp_iq_new);
    return real ? real(ctx, type, id) : nullptr;
}

xmpp_stanza_t* xmpp_message_new(xmpp_ctx_t* ctx, const char* type, const char* to, const char* id) {
    CROSSRACE_XMPP(xmpp_message_new);
    return real ? real(ctx, type, to, id) : nullptr;
}

int xmpp_message_set_body(xmpp_stanza_t* msg, const char* text) {
    CROSSRACE_XMPP(xmpp_message_set_body);
    return real ? real(msg, text) : XMPP_EINT;
}

xmpp_stanza_t* xmpp_presence_new(xmpp_ctx_t* ctx) {
    CROSSRACE_XMPP(xmpp_presence_new);
    return real ? real(ctx) : nullptr;
}

// The client calls this only while it holds a connection, which it never does without the library.
void xmpp_run_once(xmpp_ctx_t* ctx, unsigned long timeout) {
    CROSSRACE_XMPP(xmpp_run_once);
    if (real) real(ctx, timeout);
}

// The library does not take over the caller's reference, so the client still releases the stanza
// after sending it.
void xmpp_send(xmpp_conn_t* conn, xmpp_stanza_t* stanza) {
    CROSSRACE_XMPP(xmpp_send);
    if (real) real(conn, stanza);
}

// The parent takes its own reference to the child; the caller releases its own afterwards.
int xmpp_stanza_add_child(xmpp_stanza_t* stanza, xmpp_stanza_t* child) {
    CROSSRACE_XMPP(xmpp_stanza_add_child);
    return real ? real(stanza, child) : XMPP_EINT;
}

xmpp_stanza_t* xmpp_stanza_get_child_by_name(xmpp_stanza_t* stanza, const char* name) {
    CROSSRACE_XMPP(xmpp_stanza_get_child_by_name);
    return real ? real(stanza, name) : nullptr;
}

xmpp_stanza_t* xmpp_stanza_get_next(xmpp_stanza_t* stanza) {
    CROSSRACE_XMPP(xmpp_stanza_get_next);
    return real ? real(stanza) : nullptr;
}

const char* xmpp_stanza_get_attribute(xmpp_stanza_t* stanza, const char* name) {
    CROSSRACE_XMPP(xmpp_stanza_get_attribute);
    return real ? real(stanza, name) : nullptr;
}

const char* xmpp_stanza_get_name(xmpp_stanza_t* stanza) {
    CROSSRACE_XMPP(xmpp_stanza_get_name);
    return real ? real(stanza) : nullptr;
}

xmpp_stanza_t* xmpp_stanza_get_child_by_ns(xmpp_stanza_t* stanza, const char* ns) {
    CROSSRACE_XMPP(xmpp_stanza_get_child_by_ns);
    return real ? real(stanza, ns) : nullptr;
}

xmpp_stanza_t* xmpp_stanza_get_children(xmpp_stanza_t* stanza) {
    CROSSRACE_XMPP(xmpp_stanza_get_children);
    return real ? real(stanza) : nullptr;
}

const char* xmpp_stanza_get_from(xmpp_stanza_t* stanza) {
    CROSSRACE_XMPP(xmpp_stanza_get_from);
    return real ? real(stanza) : nullptr;
}

// Returns a new string that the caller must give back through xmpp_free, unlike
// xmpp_stanza_get_text_ptr below.
char* xmpp_stanza_get_text(xmpp_stanza_t* stanza) {
    CROSSRACE_XMPP(xmpp_stanza_get_text);
    return real ? real(stanza) : nullptr;
}

// Points into the stanza, so the text must be copied if it is needed after the stanza is gone.
const char* xmpp_stanza_get_text_ptr(xmpp_stanza_t* stanza) {
    CROSSRACE_XMPP(xmpp_stanza_get_text_ptr);
    return real ? real(stanza) : nullptr;
}

const char* xmpp_stanza_get_type(xmpp_stanza_t* stanza) {
    CROSSRACE_XMPP(xmpp_stanza_get_type);
    return real ? real(stanza) : nullptr;
}

xmpp_stanza_t* xmpp_stanza_new(xmpp_ctx_t* ctx) {
    CROSSRACE_XMPP(xmpp_stanza_new);
    return real ? real(ctx) : nullptr;
}

// Drops one reference; the stanza goes when the last one is dropped, so a child already added to a
// parent lives on.
int xmpp_stanza_release(xmpp_stanza_t* stanza) {
    CROSSRACE_XMPP(xmpp_stanza_release);
    return real ? real(stanza) : XMPP_EINT;
}

int xmpp_stanza_set_attribute(xmpp_stanza_t* stanza, const char* key, const char* value) {
    CROSSRACE_XMPP(xmpp_stanza_set_attribute);
    return real ? real(stanza, key, value) : XMPP_EINT;
}

int xmpp_stanza_set_name(xmpp_stanza_t* stanza, const char* name) {
    CROSSRACE_XMPP(xmpp_stanza_set_name);
    return real ? real(stanza, name) : XMPP_EINT;
}

// The namespace is what xmpp_stanza_get_child_by_ns matches on when a reply is read.
int xmpp_stanza_set_ns(xmpp_stanza_t* stanza, const char* ns) {
    CROSSRACE_XMPP(xmpp_stanza_set_ns);
    return real ? real(stanza, ns) : XMPP_EINT;
}

int xmpp_stanza_set_text(xmpp_stanza_t* stanza, const char* text) {
    CROSSRACE_XMPP(xmpp_stanza_set_text);
    return real ? real(stanza, text) : XMPP_EINT;
}

int xmpp_stanza_set_to(xmpp_stanza_t* stanza, const char* to) {
    CROSSRACE_XMPP(xmpp_stanza_set_to);
    return real ? real(stanza, to) : XMPP_EINT;
}

int xmpp_stanza_set_type(xmpp_stanza_t* stanza, const char* type) {
    CROSSRACE_XMPP(xmpp_stanza_set_type);
    return real ? real(stanza, type) : XMPP_EINT;
}

}  // extern "C"
#pragma GCC visibility pop
