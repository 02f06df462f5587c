// libcurl, opened the first time the game talks to a high-score server: a player who never
// turns that on never loads it, nor the three dozen libraries it brings (TLS, Kerberos, LDAP,
// SSH...), which would otherwise cost every start of the game time and memory.
#pragma once

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

struct CurlCalls {
  decltype(&curl_global_init) global_init;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_multi_init) multi_init;
  decltype(&curl_multi_cleanup) multi_cleanup;
  decltype(&curl_multi_add_handle) multi_add_handle;
  decltype(&curl_multi_remove_handle) multi_remove_handle;
  decltype(&curl_multi_perform) multi_perform;
  decltype(&curl_multi_poll) multi_poll;
  decltype(&curl_multi_info_read) multi_info_read;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
};

// The library's calls, initialised; null when it cannot be opened. Safe from any thread.
const CurlCalls* Curl();
