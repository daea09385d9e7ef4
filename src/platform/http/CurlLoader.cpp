// libcurl, loaded when the first transfer needs it. Linked in the usual way it
// would load at every start with the thirty-odd libraries it brings (TLS,
// Kerberos, LDAP, ...), and most runs (a headless match, an offline game)
// make no transfer. The functions below stand in for the ones the client
// uses: each looks up the real one in libcurl.so.4 on its first call. They are
// hidden, so libcurl's own calls never land here.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <cstdarg>

#include "platform/core/LazyLibrary.h"

namespace {

engine::LazyLibrary& Curl() {
    static engine::LazyLibrary library("libcurl.so.4");
    return library;
}

#define CROSSRACE_CURL(name) \
    static const auto real = Curl().Function<decltype(&::name)>(#name)

}  // namespace

#pragma GCC visibility push(hidden)
extern "C" {

CURLcode curl_global_init(long flags) {
    CROSSRACE_CURL(curl_global_init);
    return real ? real(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() {
    CROSSRACE_CURL(curl_easy_init);
    return real ? real() : nullptr;
}

// Every option's value is one machine word (a long, a pointer or a
// curl_off_t), and so it is passed on.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    CROSSRACE_CURL(curl_easy_setopt);
    va_list args;
    va_start(args, option);
    void* value = va_arg(args, void*);
    va_end(args);
    return real ? real(curl, option, value) : CURLE_FAILED_INIT;
}

CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    CROSSRACE_CURL(curl_easy_getinfo);
    va_list args;
    va_start(args, info);
    void* out = va_arg(args, void*);
    va_end(args);
    return real ? real(curl, info, out) : CURLE_FAILED_INIT;
}

CURLcode curl_easy_perform(CURL* curl) {
    CROSSRACE_CURL(curl_easy_perform);
    return real ? real(curl) : CURLE_FAILED_INIT;
}

void curl_easy_cleanup(CURL* curl) {
    CROSSRACE_CURL(curl_easy_cleanup);
    if (real) real(curl);
}

char* curl_easy_escape(CURL* curl, const char* text, int length) {
    CROSSRACE_CURL(curl_easy_escape);
    return real ? real(curl, text, length) : nullptr;
}

const char* curl_easy_strerror(CURLcode code) {
    CROSSRACE_CURL(curl_easy_strerror);
    return real ? real(code) : "libcurl couldn't be loaded";
}

void curl_free(void* p) {
    CROSSRACE_CURL(curl_free);
    if (real) real(p);
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    CROSSRACE_CURL(curl_slist_append);
    return real ? real(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    CROSSRACE_CURL(curl_slist_free_all);
    if (real) real(list);
}

CURLM* curl_multi_init() {
    CROSSRACE_CURL(curl_multi_init);
    return real ? real() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    CROSSRACE_CURL(curl_multi_cleanup);
    return real ? real(multi) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* curl) {
    CROSSRACE_CURL(curl_multi_add_handle);
    return real ? real(multi, curl) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* curl) {
    CROSSRACE_CURL(curl_multi_remove_handle);
    return real ? real(multi, curl) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    CROSSRACE_CURL(curl_multi_perform);
    return real ? real(multi, running) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd* extra, unsigned int count, int timeoutMs, int* numfds) {
    CROSSRACE_CURL(curl_multi_poll);
    return real ? real(multi, extra, count, timeoutMs, numfds) : CURLM_INTERNAL_ERROR;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* left) {
    CROSSRACE_CURL(curl_multi_info_read);
    return real ? real(multi, left) : nullptr;
}

const char* curl_multi_strerror(CURLMcode code) {
    CROSSRACE_CURL(curl_multi_strerror);
    return real ? real(code) : "libcurl couldn't be loaded";
}

}  // extern "C"
#pragma GCC visibility pop
